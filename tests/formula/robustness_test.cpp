// Bad input of any kind gives a record, a value or a numbered error: never a
// crash, an unknown exception or a malformed record.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

const std::set<int32_t> kComponentErrors = {5, 6, 9, 11, 13, 91};

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.SheetNames(std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"\u00DC"});
    f_.ExternSheet(std::make_shared<ExternSheetTable>(std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"\u00DC"}));
    cells_.Add(u"000!A1", 1.0);
    cells_.Add(u"000!A2", std::u16string(u"x"));
    cells_.Add(u"001!B2", CellValue{});
    cells_.Add(u"000!C3", 1e308);
  }

  // Runs both operations; the record must be well formed, an error numbered.
  void Check(std::u16string_view text, bool display_parens) {
    f_.formulaString(text);
    f_.DisplayParentheses(display_parens);
    try {
      const std::vector<uint8_t> r = f_.Serialize();
      ASSERT_GE(r.size(), 26u);
      ASSERT_LE(r.size(), 8144u);
      EXPECT_EQ(r[2] | (r[3] << 8), static_cast<int>(r.size() - 4));
      EXPECT_EQ(r[24] | (r[25] << 8), static_cast<int>(r.size() - 26));
    } catch (const Error& e) {
      EXPECT_TRUE(kComponentErrors.count(e.number())) << e.number();
    }
    try {
      f_.CalculateCell(cells_);
    } catch (const Error& e) {
      EXPECT_TRUE(kComponentErrors.count(e.number())) << e.number();
    }
  }

  Formula f_;
  CellTable cells_;
};

TEST_F(Robustness, RandomFormulasOfTheLanguagesCharacters) {
  const std::u16string alphabet = u"=+-*/^\\() !:$.,E0123456789ABCSUMAVERGOUNTsheet12\u00DC\u20AC\xD800\xDC00";
  std::mt19937 rng(20261222);
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const size_t length = rng() % 64;
    for (size_t k = 0; k < length; ++k) text.push_back(alphabet[rng() % alphabet.size()]);
    Check(text, (i & 1) != 0);
  }
}

TEST_F(Robustness, RandomBytesAsUtf8) {
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes;
    const size_t length = rng() % 48;
    for (size_t k = 0; k < length; ++k) bytes.push_back(static_cast<char>(rng() & 0xFF));
    try {
      f_.formulaString(std::string_view(bytes));
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 5);
      continue;
    }
    Check(ToUtf16Lenient(bytes), false);
  }
}

TEST_F(Robustness, HugeTexts) {
  const auto repeat = [](std::u16string_view unit, size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.append(unit);
    return s;
  };
  for (const std::u16string& text :
       {repeat(u"(", 200000), repeat(u")", 200000), repeat(u"A", 1 << 20), repeat(u"SUM(", 50000),
        repeat(u"1+", 100000), repeat(u"Sheet1!", 40000) + u"A1", u"SUM(" + repeat(u"A", 70000) + u"1:B2)",
        repeat(u"((1)", 20000), repeat(u"^", 600), u"A1:" + repeat(u"9", 100000)})
    Check(text, true);
}

}  // namespace
}  // namespace brindle
