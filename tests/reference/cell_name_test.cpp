/*
 * Checks that cell names and zero-based row and column numbers convert into each other. CellName
 * writes a name, while ColumnIndex reads the letters of a name and RowIndex its digits, each
 * passing over what the other reads. Results must fit in 16 signed bits, and failures are compared
 * by error number through ErrorOf.
 */
#include <gtest/gtest.h>

#include "reference/cell_name.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::ErrorOf;

TEST(CellName, NamesRowsAndColumns) {
  // Letters count from 1 to 26, with no zero: AB is 1 * 26 + 2 - 1 = 27. Rows are written as row +
  // 1, with no lower limit.
  const struct {
    int16_t row, column;
    std::u16string_view name;
  } cases[] = {
      {0, 0, u"A1"},    {0, 25, u"Z1"},       {0, 26, u"AA1"},      {0, 51, u"AZ1"},    {0, 52, u"BA1"},
      {0, 255, u"IV1"}, {4, 27, u"AB5"},      {9, 255, u"IV10"},    {0, 701, u"ZZ1"},   {0, 702, u"AAA1"},
      {-1, 0, u"A0"},   {-2, 1, u"B-1"},      {32766, 0, u"A32767"}, {-32768, 0, u"A-32767"},
      {0, 32767, u"AVLH1"},
  };
  for (const auto& c : cases) EXPECT_EQ(CellName(c.row, c.column), c.name) << c.row << "," << c.column;
  // Row 32767 would have to be written as 32768, which 16 signed bits cannot hold.
  EXPECT_EQ(ErrorOf([] { CellName(32767, 0); }), 6);
  EXPECT_EQ(ErrorOf([] { CellName(32767, -1); }), 5);  // the column is checked first
}

TEST(CellName, RoundTripsThroughColumnIndexAndRowIndex) {
  for (int16_t c = 0; c <= 2000; ++c) ASSERT_EQ(ColumnIndex(CellName(0, c)), c);
  // Stops before 32767, the row that CellName refuses.
  for (int16_t r = 0; r < 32767; ++r) ASSERT_EQ(RowIndex(CellName(r, 3)), r);
}

TEST(ColumnIndex, ReadsLettersWhereverTheyStand) {
  const struct {
    std::u16string_view name;
    int16_t column;
  } cases[] = {
      {u"A1", 0},  {u"Z9", 25},   {u"AA3", 26}, {u"$IV$1", 255}, {u"ZZ1", 701}, {u"b7", 1},
      {u"iv1", 255}, {u"12", -1}, {u"", -1},    {u"$A$1", 0},    {u"A$1", 0},   {u"$A1", 0},
      {u"A1B", 27},  {u"AAA1", 702},
      {u"@1", -1},   // "@" has the value 0
      {u"A''1", 0},  // 676 - 25 * 26 - 25: letters of negative value cancel exactly
  };
  for (const auto& c : cases) EXPECT_EQ(ColumnIndex(c.name), c.column) << test::U8(c.name);
}

TEST(ColumnIndex, OverflowsBeyondSixteenBits) {
  // The letters add up to 32768 and only the final minus 1 brings that into range, so a sum held
  // in 16 bits would fail here.
  EXPECT_EQ(ColumnIndex(u"AVLH"), 32767);
  EXPECT_EQ(ErrorOf([] { ColumnIndex(u"AVLI"); }), 6);
  EXPECT_EQ(ErrorOf([] { ColumnIndex(u"\uFFFF1"); }), 6);
  EXPECT_EQ(ErrorOf([] { ColumnIndex(std::u16string(5000, u'Z')); }), 6);
  // Leading letters of value 0 never overflow, however many.
  EXPECT_EQ(ColumnIndex(std::u16string(5000, u'@') + u"C"), 2);
}

TEST(RowIndex, ReadsEveryDigit) {
  EXPECT_EQ(RowIndex(u"A1"), 0);
  EXPECT_EQ(RowIndex(u"$IV$65"), 64);
  EXPECT_EQ(RowIndex(u"B0"), -1);
  EXPECT_EQ(RowIndex(u"A32768"), 32767);
  // The digits join across the letter: 12 - 1 = 11.
  EXPECT_EQ(RowIndex(u"A1B2"), 11);
  EXPECT_EQ(RowIndex(u"A00000000000000000001"), 0);
  EXPECT_EQ(ErrorOf([] { RowIndex(u"IV"); }), 13);
  EXPECT_EQ(ErrorOf([] { RowIndex(u""); }), 13);
  EXPECT_EQ(ErrorOf([] { RowIndex(u"\uFF11"); }), 13);  // only ASCII digits count
  EXPECT_EQ(ErrorOf([] { RowIndex(u"A32769"); }), 6);
  EXPECT_EQ(ErrorOf([] { RowIndex(u"A2147483648"); }), 6);
  EXPECT_EQ(ErrorOf([] { RowIndex(u"A99999999999999999999999"); }), 6);
}

}  // namespace
}  // namespace brindle
