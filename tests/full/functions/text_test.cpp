// Text functions: a table of cases each, over one sheet of mixed cells.
#include <gtest/gtest.h>

#include "support/full_eval.hpp"

namespace brindle {
namespace {

using test::Case;
using test::Err;
using test::Text;

// A1 "Hello World", A2 123.456, A3 TRUE, A4 empty, A5 #N/A,
// A6 "  lots   of  space ", A7 "abc", A8 -1234.567, A9 45306.75.
class TextFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    cells_.Set(u"A1", Text(u"Hello World")).Set(u"A2", 123.456).Set(u"A3", true).Set(u"A5", Err(ErrorCode::NA));
    cells_.Set(u"A6", Text(u"  lots   of  space ")).Set(u"A7", Text(u"abc")).Set(u"A8", -1234.567);
    cells_.Set(u"A9", 45306.75);
  }
  test::Cells cells_;
};

TEST_F(TextFunctions, PiecesAndSearches) {
  const Case cases[] = {
      {u"=CONCATENATE(A1,\"!\",A2,A3,A4)", u"Hello World!123.456TRUE"}, {u"=CONCATENATE(A5,1)", ErrorCode::NA},
      {u"=LEFT(A1,5)", u"Hello"},       {u"=LEFT(A1)", u"H"},             {u"=LEFT(A1,99)", u"Hello World"},
      {u"=LEFT(A1,-1)", ErrorCode::Value}, {u"=LEFT(A2,3)", u"123"},      {u"=LEFT(A4,2)", u""},
      {u"=RIGHT(A1,5)", u"World"},      {u"=RIGHT(A3,2)", u"UE"},         {u"=RIGHT(A1,0)", u""},
      {u"=MID(A1,7,5)", u"World"},      {u"=MID(A1,0,5)", ErrorCode::Value}, {u"=MID(A1,20,5)", u""},
      {u"=MID(A1,7,-1)", ErrorCode::Value}, {u"=MID(A1,1.9,2.9)", u"He"},
      {u"=LEN(A1)", 11},                {u"=LEN(A2)", 7},                 {u"=LEN(A4)", 0},
      {u"=LEN(A5)", ErrorCode::NA},     {u"=LEN(1/3)", 17},
      {u"=FIND(\"o\",A1)", 5},          {u"=FIND(\"o\",A1,6)", 8},        {u"=FIND(\"O\",A1)", ErrorCode::Value},
      {u"=FIND(\"\",A1,3)", 3},         {u"=FIND(\"x\",A1)", ErrorCode::Value}, {u"=FIND(\"o\",A1,0)", ErrorCode::Value},
      {u"=FIND(\"o\",A1,12)", ErrorCode::Value},
      {u"=SEARCH(\"O\",A1)", 5},        {u"=SEARCH(\"w*d\",A1)", 7},      {u"=SEARCH(\"?o\",A1)", 4},
      {u"=SEARCH(\"~*\",\"a*b\")", 2},  {u"=SEARCH(\"z\",A1)", ErrorCode::Value},
      {u"=SUBSTITUTE(A1,\"o\",\"0\")", u"Hell0 W0rld"}, {u"=SUBSTITUTE(A1,\"o\",\"0\",2)", u"Hello W0rld"},
      {u"=SUBSTITUTE(A1,\"o\",\"0\",3)", u"Hello World"}, {u"=SUBSTITUTE(A1,\"\",\"x\")", u"Hello World"},
      {u"=SUBSTITUTE(A1,\"o\",\"0\",0)", ErrorCode::Value}, {u"=SUBSTITUTE(\"aaa\",\"a\",\"aa\")", u"aaaaaa"},
      {u"=REPLACE(A1,1,5,\"Bye\")", u"Bye World"}, {u"=REPLACE(A1,20,1,\"!\")", u"Hello World!"},
      {u"=REPLACE(A1,0,1,\"x\")", ErrorCode::Value},
      {u"=EXACT(A7,\"abc\")", true},    {u"=EXACT(A7,\"ABC\")", false},   {u"=EXACT(A3,\"TRUE\")", true},
      {u"=REPT(\"ab\",3)", u"ababab"},  {u"=REPT(\"ab\",0)", u""},        {u"=REPT(\"ab\",-1)", ErrorCode::Value},
      {u"=REPT(\"ab\",20000)", ErrorCode::Value},
  };
  test::ExpectCases(cases, &cells_.grid);
}

TEST_F(TextFunctions, CaseCharactersAndSpaces) {
  const Case cases[] = {
      {u"=UPPER(A1)", u"HELLO WORLD"},  {u"=LOWER(A1)", u"hello world"},  {u"=UPPER(A3)", u"TRUE"},
      {u"=UPPER(\"stra\u00dfe \u00e9\")", u"STRA\u00dfE \u00c9"},
      {u"=PROPER(\"hELLO wORLD\")", u"Hello World"}, {u"=PROPER(\"2-way street's\")", u"2-Way Street'S"},
      {u"=PROPER(\"abc1def\")", u"Abc1Def"},
      {u"=TRIM(A6)", u"lots of space"}, {u"=TRIM(\"   \")", u""},
      {u"=CLEAN(\"a\" & CHAR(7) & \"b\" & CHAR(10))", u"ab"},
      {u"=CHAR(65)", u"A"},             {u"=CHAR(128)", u"\u20ac"},       {u"=CHAR(233)", u"\u00e9"},
      {u"=CHAR(0)", ErrorCode::Value},  {u"=CHAR(256)", ErrorCode::Value},
      {u"=CODE(\"A\")", 65},            {u"=CODE(\"\u20ac\")", 128},      {u"=CODE(\"\")", ErrorCode::Value},
      {u"=CODE(\"\u4e00\")", 63},       {u"=CODE(A2)", 49},
  };
  test::ExpectCases(cases, &cells_.grid);
}

TEST_F(TextFunctions, NumbersAsText) {
  const Case cases[] = {
      {u"=VALUE(\"1,234.5\")", 1234.5}, {u"=VALUE(\"12%\")", 0.12},       {u"=VALUE(\"abc\")", ErrorCode::Value},
      {u"=VALUE(A2)", 123.456},         {u"=VALUE(A4)", 0},               {u"=VALUE(A3)", ErrorCode::Value},
      {u"=VALUE(\"2024-01-15\")", 45306}, {u"=VALUE(\"6:00 PM\")", 0.75}, {u"=VALUE(\"\")", ErrorCode::Value},
      {u"=TEXT(A2,\"0\")", u"123"},     {u"=TEXT(A2,\"0.00\")", u"123.46"}, {u"=TEXT(A8,\"#,##0\")", u"-1,235"},
      {u"=TEXT(A8,\"#,##0.00\")", u"-1,234.57"}, {u"=TEXT(0.256,\"0%\")", u"26%"}, {u"=TEXT(0.256,\"0.0%\")", u"25.6%"},
      {u"=TEXT(A2,\"0.00E+00\")", u"1.23E+02"}, {u"=TEXT(0.000123,\"0.00E+00\")", u"1.23E-04"},
      {u"=TEXT(5E-324,\"0.00E+00\")", u"4.94E-324"}, {u"=TEXT(1E308,\"0.0E+0\")", u"1.0E+308"},
      {u"=TEXT(1,\"0\"&REPT(\"%\",200))", ErrorCode::Value},
      {u"=TEXT(A9,\"yyyy-mm-dd\")", u"2024-01-15"}, {u"=TEXT(A9,\"dd/mm/yyyy\")", u"15/01/2024"},
      {u"=TEXT(A9,\"hh:mm:ss\")", u"18:00:00"}, {u"=TEXT(A9,\"h:mm AM/PM\")", u"6:00 PM"},
      {u"=TEXT(A9,\"mmm d, yyyy\")", u"Jan 15, 2024"}, {u"=TEXT(A9,\"dddd\")", u"Monday"},
      {u"=TEXT(A9,\"mmmm\")", u"January"}, {u"=TEXT(60,\"yyyy-mm-dd\")", u"1900-02-29"},
      {u"=TEXT(0,\"yyyy-mm-dd\")", u"1900-01-00"}, {u"=TEXT(-1,\"yyyy\")", ErrorCode::Value},
      {u"=TEXT(-0.25,\"hh:mm:ss\")", u"18:00:00"}, {u"=TEXT(1E10+0.5,\"hh:mm\")", u"12:00"},
      {u"=TEXT(1.5,\"[h]:mm\")", u"36:00"}, {u"=TEXT(A8,\"0.00;(0.00)\")", u"(1234.57)"},
      {u"=TEXT(0,\"0;-0;\"\"zero\"\"\")", u"zero"}, {u"=TEXT(5,\"\"\"n=\"\"0\")", u"n=5"},
      {u"=TEXT(1234567,\"#,##0,\")", u"1,235"}, {u"=TEXT(5,\"000\")", u"005"}, {u"=TEXT(0.5,\"#.##\")", u".5"},
      {u"=TEXT(\"abc\",\"0.00\")", u"abc"}, {u"=TEXT(\"12\",\"0.00\")", u"12.00"}, {u"=TEXT(A3,\"0\")", u"TRUE"},
      {u"=TEXT(A5,\"0\")", ErrorCode::NA}, {u"=TEXT(\"abc\",\"@!\")", u"abc!"},
      {u"=TEXT(1/3,\"General\")", u"0.333333333333333"},
      {u"=FIXED(1234.567)", u"1,234.57"}, {u"=FIXED(1234.567,1,TRUE)", u"1234.6"}, {u"=FIXED(1234.567,-2)", u"1,200"},
      {u"=FIXED(-0.5,0)", u"-1"},       {u"=FIXED(A7)", ErrorCode::Value},
      {u"=DOLLAR(1234.567)", u"$1,234.57"}, {u"=DOLLAR(-1234.567,1)", u"($1,234.6)"}, {u"=DOLLAR(5,-1)", u"$10"},
  };
  test::ExpectCases(cases, &cells_.grid);
}

}  // namespace
}  // namespace brindle
