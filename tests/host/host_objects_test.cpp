#include <gtest/gtest.h>

#include <algorithm>

#include "brindle/host_objects.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::ErrorOf;

TEST(ExternSheetTable, HandsOutIndicesInOrderOfFirstRequest) {
  ExternSheetTable table({u"Sheet1", u"Sheet2", u"\u00DCbersicht"});
  EXPECT_EQ(table.XtiIndex(u"Sheet2", u"Sheet2"), 0);
  EXPECT_EQ(table.XtiIndex(u"sheet1", u"Sheet1"), 1);
  EXPECT_EQ(table.XtiIndex(u"sheet2", u"SHEET2"), 0);         // names match without regard to case
  EXPECT_EQ(table.XtiIndex(u"\u00FCBERSICHT", u"Sheet1"), 2);  // reversed span put in order
  EXPECT_EQ(table.XtiIndex(u"Sheet1", u"\u00DCbersicht"), 2);
  EXPECT_EQ(table.XtiIndex(u"", u""), 0);  // "$!A1": no entry
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.entries()[0].first, 1);
  EXPECT_EQ(table.entries()[1].first, 0);
  EXPECT_EQ(table.entries()[2].first, 0);
  EXPECT_EQ(table.entries()[2].last, 2);
}

TEST(ExternSheetTable, ManySpansKeepTheirIndicesAsTheTableGrows) {
  std::vector<std::u16string> names;
  // Names of 2 to 9 code units, so that some differ only in their middle.
  for (size_t i = 0; i < 20; ++i)
    names.push_back(std::u16string{u'S'} + std::u16string(i % 8, u'h') + static_cast<char16_t>(u'a' + i));
  ExternSheetTable table(names);
  // Each span is asked for twice, the second time reversed and in upper case.
  std::vector<std::pair<size_t, size_t>> order;
  for (size_t i = 0; i < 20; ++i)
    for (size_t j = i; j < 20; ++j) order.emplace_back(i, j);
  for (size_t k = 0; k < order.size(); ++k) {
    const auto [i, j] = order[k];
    std::u16string upper = names[j];
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char16_t c) { return static_cast<char16_t>(c & ~0x20); });
    ASSERT_EQ(table.XtiIndex(names[i], names[j]), static_cast<int32_t>(k));
    ASSERT_EQ(table.XtiIndex(upper, names[i]), static_cast<int32_t>(k));
  }
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(table.XtiIndex(names[order[k].first], names[order[k].second]), static_cast<int32_t>(k));
  EXPECT_EQ(table.entries().size(), order.size());
}

TEST(ExternSheetTable, UnknownSheetIsErrorFiveNamingIt) {
  ExternSheetTable table({u"Sheet1"});
  try {
    table.XtiIndex(u"Sheet1", u"Nosuch");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_NE(e.description().find(u"Nosuch"), std::u16string_view::npos);
  }
  EXPECT_EQ(ErrorOf([&] { table.XtiIndex(u"", u"Sheet1"); }), 5);
  EXPECT_TRUE(table.entries().empty());
}

TEST(CellTable, KeysMatchWithoutRegardToCaseAndTheFirstWins) {
  CellTable cells;
  EXPECT_TRUE(cells.Add(u"000!a1", 1.0));
  EXPECT_FALSE(cells.Add(u"000!A1", 2.0));
  EXPECT_TRUE(cells.Add(u"001!\u00DC1", std::u16string(u"text")));
  EXPECT_TRUE(cells.AddNonCell(u"002!B2"));
  EXPECT_FALSE(cells.AddNonCell(u"001!\u00FC1"));
  test::FailingCell failing;
  EXPECT_TRUE(cells.AddObject(u"003!C3", &failing));

  ASSERT_NE(cells.Item(u"000!A1"), nullptr);
  EXPECT_EQ(cells.Item(u"000!A1")->Value(), CellValue(1.0));
  EXPECT_EQ(cells.Item(u"001!\u00FC1")->Value(), CellValue(std::u16string(u"text")));
  EXPECT_EQ(cells.Item(u"002!b2"), nullptr);
  EXPECT_EQ(cells.Item(u"000!A2"), nullptr);
  EXPECT_EQ(cells.Item(u"003!c3"), &failing);
  EXPECT_EQ(cells.Item(std::u16string(100, u'x')), nullptr);  // long keys fold too
  EXPECT_EQ(cells.size(), 4u);
}

// Keys of every length around the short-key path (4 to 16 code units), in
// ASCII and with a unit outside it: found in the other case, and not found
// when they differ in the last unit, lose it, or gain a NUL.
TEST(CellTable, KeysOfEveryLengthMatchWholly) {
  for (const char16_t extra : {u'x', u'\u00DC'}) {
    CellTable cells;
    std::vector<std::u16string> keys;
    for (size_t n = 1; n <= 24; ++n) {
      std::u16string key;
      for (size_t i = 0; i < n; ++i) key += static_cast<char16_t>((i % 2 ? u'a' : u'A') + (n + i) % 26);
      key[n / 2] = extra;
      keys.push_back(key);
      ASSERT_TRUE(cells.Add(key, static_cast<double>(n)));
    }
    for (const std::u16string& key : keys) {
      std::u16string other;  // the key in the other case
      for (const char16_t c : key)
        other += c == u'\u00DC' ? u'\u00FC' : static_cast<char16_t>(c < u'a' ? c + 32 : c - 32);
      const CellObject* found = cells.Item(other);
      ASSERT_NE(found, nullptr) << key.size();
      EXPECT_EQ(*const_cast<CellObject*>(found)->StoredValue(), CellValue(static_cast<double>(key.size())));
      std::u16string changed = key;
      changed.back() = u'#';
      EXPECT_EQ(cells.Item(changed), nullptr) << key.size();
      EXPECT_EQ(cells.Item(std::u16string(key) + u'\0'), nullptr) << key.size();
      if (key.size() > 1) {
        const std::u16string_view shorter(key.data(), key.size() - 1);
        if (std::find(keys.begin(), keys.end(), shorter) == keys.end()) {
          EXPECT_EQ(cells.Item(shorter), nullptr) << key.size();
        }
      }
    }
  }
}

// An empty key takes no room among the stored keys: a second one, or a
// lookup of one, compares against it without pointing past what is stored.
TEST(KeyTables, EmptyKeysAreFoundAndTakenOnce) {
  ExternSheetTable sheets({u"", u"", u"Sheet1"});
  EXPECT_EQ(sheets.XtiIndex(u"Sheet1", u""), 0);  // the empty name is sheet 0
  EXPECT_EQ(sheets.entries()[0].first, 0);
  EXPECT_EQ(sheets.entries()[0].last, 2);

  CellTable cells;
  EXPECT_TRUE(cells.Add(u"", 1.0));
  EXPECT_FALSE(cells.Add(u"", 2.0));
  EXPECT_FALSE(cells.AddNonCell(u""));
  ASSERT_NE(cells.Item(u""), nullptr);
  EXPECT_EQ(cells.Item(u"")->Value(), CellValue(1.0));
  EXPECT_EQ(cells.size(), 1u);
}

TEST(NameTable, NamesMatchWithoutRegardToCaseAndASheetsOwnNameWins) {
  const std::u16string long_name = u"Rates_" + std::u16string(70, u'\u00E9');  // past a key kept on the stack
  NameTable names({{u"F", {}, true, {}},
                   {u"Tax", u"Sheet2", false, {}},
                   {u"Tax", {}, false, {}},
                   {u"\u00C4rger", {}, false, {}},
                   {u"Local_only", u"sheet1", false, {}},
                   {u"Total_of_the_year", {}, false, {}},
                   {long_name, {}, false, {}},
                   {u"\u00C4b", {}, false, {}}},  // short, but not ASCII
                  {u"Sheet1", u"Sheet2"});
  struct Case {
    std::u16string name;
    int16_t sheet;
    uint32_t index;
  };
  const Case cases[] = {
      {u"f", 0, 1},          {u"F", 1, 1},
      {u"TAX", 0, 3},        {u"tax", 1, 2},  // Sheet2's own name
      {u"\u00E4RGER", 0, 4}, {u"ARGER", 0, 0},
      {u"LOCAL_ONLY", 0, 5}, {u"Local_only", 1, 0},  // no workbook-level one
      {u"total_of_the_YEAR", 1, 6}, {u"Total_of_the_yea", 0, 0}, {u"Total_of_the_years", 0, 0},
      {u"RATES_" + std::u16string(70, u'\u00C9'), 0, 7}, {u"Rates_" + std::u16string(69, u'\u00E9'), 0, 0},
      {u"", 0, 0},           {u"Ta", 0, 0},
      {u"\u00E4B", 0, 8},    {u"\u00E4", 0, 0},
  };
  for (const Case& c : cases) {
    const NameIndex found = names.NameIndexOf(c.name, c.sheet);
    EXPECT_EQ(found.index, c.index) << c.name.size() << " " << c.sheet;
    EXPECT_EQ(found.function, c.index == 1);
  }
  // A name given twice for the same scope, or for a sheet the workbook lacks.
  EXPECT_EQ(ErrorOf([] { NameTable({{u"A", {}, false, {}}, {u"a", {}, false, {}}}, {u"Sheet1"}); }), 5);
  EXPECT_EQ(ErrorOf([] { NameTable({{u"A", u"Sheet1", false, {}}, {u"a", u"SHEET1", false, {}}}, {u"Sheet1"}); }), 5);
  EXPECT_EQ(ErrorOf([] { NameTable({{u"A", u"Nope", false, {}}}, {u"Sheet1"}); }), 5);
}

}  // namespace
}  // namespace brindle

