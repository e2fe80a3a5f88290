#include "xls/compound_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "xls/csv.hpp"
#include "xls/failure.hpp"

namespace brindle::xls {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("brindle-xls-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

  fs::path dir;
};

TEST_F(AtomicWrite, WritesAndReplaces) {
  const std::string path = (dir / "book.xls").string();
  const std::vector<uint8_t> first = {1, 2, 3}, second(100000, 7);
  WriteFileAtomically(path, first);
  WriteFileAtomically(path, second);
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), second);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicWrite, LeavesNothingOnFailure) {
  const std::vector<uint8_t> bytes = {1};
  try {
    WriteFileAtomically((dir / "missing" / "book.xls").string(), bytes);
    ADD_FAILURE();
  } catch (const Failure& e) {
    EXPECT_THAT(e.what(), HasSubstr("missing/book.xls: cannot write: No such file or directory"));
  }
  fs::create_directory(dir / "taken");
  std::ofstream(dir / "taken" / "keep") << "x";
  EXPECT_THROW(WriteFileAtomically((dir / "taken").string(), bytes), Failure);
  EXPECT_EQ(Entries(), 1u);
  EXPECT_TRUE(fs::exists(dir / "taken" / "keep"));
}

TEST(CompoundFile, IsACompoundFileHoldingTheStream) {
  std::vector<uint8_t> stream(10000);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> file = CompoundFile(stream);
  const uint8_t magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ASSERT_GT(file.size(), stream.size());
  EXPECT_TRUE(std::equal(std::begin(magic), std::end(magic), file.begin()));
  // The stream's bytes appear whole: it is larger than the small-block
  // cut-off, so it is stored in consecutive 512-byte sectors.
  EXPECT_NE(std::search(file.begin(), file.end(), stream.begin(), stream.end()), file.end());
}

}  // namespace
}  // namespace brindle::xls
