#include <gtest/gtest.h>

#include <thread>

#include "brindle/formula.hpp"
#include "formula/sheet_table.hpp"

namespace brindle {
namespace {

TEST(SheetNames, CopiesTheArrayIntoTheThreadsTable) {
  std::vector<std::u16string> names = {u"Sheet1", u"Sheet2"};
  {
    Formula f;
    f.SheetNames(names, 3);
  }  // the table outlives the object
  names[0] = u"Changed";
  const SheetNameTable& table = ThreadSheetTable();
  EXPECT_TRUE(table.assigned);
  EXPECT_EQ(table.lower_bound, 3);
  EXPECT_EQ(table.upper_bound(), 4);
  EXPECT_EQ(table.names, (std::vector<std::u16string>{u"Sheet1", u"Sheet2"}));

  Formula other;
  other.SheetNames(std::vector<std::u16string>{});
  EXPECT_TRUE(ThreadSheetTable().names.empty());
  EXPECT_EQ(ThreadSheetTable().upper_bound(), -1);
}

TEST(SheetNames, InvalidUtf8LeavesTheTableAsItWas) {
  Formula f;
  f.SheetNames(std::vector<std::string>{"A", "B"});
  EXPECT_THROW(f.SheetNames(std::vector<std::string>{"C", "\xC3"}), Error);
  EXPECT_EQ(ThreadSheetTable().names, (std::vector<std::u16string>{u"A", u"B"}));
}

TEST(SheetNames, EachThreadHasItsOwnTable) {
  Formula here;
  here.SheetNames(std::vector<std::u16string>{u"Main"});
  std::vector<std::u16string> seen_before, seen_after;
  bool assigned_before = true;
  std::thread other([&] {
    assigned_before = ThreadSheetTable().assigned;
    Formula there;
    there.SheetNames(std::vector<std::u16string>{u"Other1", u"Other2"});
    seen_after = ThreadSheetTable().names;
  });
  other.join();
  EXPECT_FALSE(assigned_before);
  EXPECT_EQ(seen_after, (std::vector<std::u16string>{u"Other1", u"Other2"}));
  EXPECT_EQ(ThreadSheetTable().names, (std::vector<std::u16string>{u"Main"}));
}

}  // namespace
}  // namespace brindle
