#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/numeric.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::ErrorOf;

TEST(NumericTest, AcceptsDecimalNumbersOnly) {
  for (std::u16string_view yes : {u"0", u"12", u"1.5", u".5", u"5.", u"+5", u"-5", u"1E3", u"1e+3", u"2.5E-3",
                                  u"007", u"1.5e10"})
    EXPECT_TRUE(IsNumeric(yes)) << test::U8(yes);
  for (std::u16string_view no : {u"", u".", u"+", u"1E", u"1E+", u"E3", u"1.2.3", u"1,5", u" 1", u"1 ", u"A1",
                                 u"1e3.5", u"\uFF11", u"0x10", u"--1", u"1-"})
    EXPECT_FALSE(IsNumeric(no)) << test::U8(no);
}

TEST(NumericConversion, IsCorrectlyRounded) {
  EXPECT_EQ(NumericToDouble(u"0.1"), 0.1);
  EXPECT_EQ(NumericToDouble(u"2.5"), 2.5);
  EXPECT_EQ(NumericToDouble(u"-1.5E3"), -1500.0);
  EXPECT_EQ(NumericToDouble(u"1.7976931348623157e308"), 1.7976931348623157e308);
  // Halfway between two doubles rounds to even.
  EXPECT_EQ(NumericToDouble(u"9007199254740993"), 9007199254740992.0);
}

TEST(NumericConversion, OverflowIsAnErrorUnderflowIsNot) {
  EXPECT_EQ(ErrorOf([] { NumericToDouble(u"1e309"); }), 6);
  EXPECT_EQ(ErrorOf([] { NumericToDouble(u"-123456.7e305"); }), 6);
  EXPECT_EQ(NumericToDouble(u"5e-324"), std::bit_cast<double>(uint64_t{1}));  // smallest subnormal
  EXPECT_EQ(NumericToDouble(u"1e-400"), 0.0);
  EXPECT_EQ(NumericToDouble(u"0.000000000001e-390"), 0.0);
  EXPECT_TRUE(std::signbit(NumericToDouble(u"-1e-400")));
  EXPECT_EQ(NumericToDouble(u"0e999999999999"), 0.0);
}

TEST(NumericConversion, SixteenBitIntegers) {
  EXPECT_EQ(NumericToInt16(u"32767"), 32767);
  EXPECT_EQ(NumericToInt16(u"1E3"), 1000);
  EXPECT_EQ(NumericToInt16(u"0000000000000000000000012"), 12);
  EXPECT_EQ(NumericToInt16(u"-32768"), -32768);
  for (std::u16string_view big : {u"32768", u"40000", u"1E5", u"1e400", u"-32769"})
    EXPECT_EQ(ErrorOf([&] { NumericToInt16(big); }), 6) << test::U8(big);
}

}  // namespace
}  // namespace brindle
