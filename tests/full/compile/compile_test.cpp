// Formula text to the tokens spreadsheet programs write for it. Byte
// sequences marked "as POI writes them" are the output of Apache POI's HSSF
// formula parser for the same text.
#include <gtest/gtest.h>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "tests/support/test_hosts.hpp"

namespace brindle::test {
namespace {

struct Compiled {
  std::string tokens;  // rgce then the array data, in hex
  std::vector<ExternSheetTable::Entry> entries;
};

std::shared_ptr<NameTable> Names() {
  return std::make_shared<NameTable>(
      std::vector<DefinedName>{{u"Total", {}, false, u"=Sheet1!$B$2:$B$9"},
                               {u"F", {}, true, {}},
                               {u"Tax", u"Sheet2", false, u"=0.2"},
                               {u"Tax", {}, false, u"=0.1"}},
      std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"My Sheet", u"O'Brien"});
}

Compiled Compile(std::u16string_view text, int16_t sheet = 0) {
  Formula f;
  f.Language(Language::Full);
  f.formulaString(text);
  f.ThisSheetNumber(sheet);
  auto table = std::make_shared<ExternSheetTable>(std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"My Sheet", u"O'Brien"});
  f.ExternSheet(table);
  f.Names(Names());
  const std::vector<uint8_t> record = f.Serialize();
  return {Hex(std::vector<uint8_t>(record.begin() + 26, record.end())), table->entries()};
}

TEST(FullCompile, TokensAsSpreadsheetProgramsWriteThem) {
  struct Case {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      // Operands.
      {u"=1", "1E 01 00"},
      {u"1E3", "1E E8 03"},
      {u"=65535", "1E FF FF"},
      {u"=65536", "1F 00 00 00 00 00 00 F0 40"},
      {u"=0.5", "1F 00 00 00 00 00 00 E0 3F"},
      // Numbers at the edges of the lexer's short paths: 15 digits, 16, and
      // more than a 64-bit integer holds.
      {u"=123456789012345", "1F 40 DE 77 83 21 12 DC 42"},
      {u"=1234567890123456", "1F 00 EB 2A F2 54 8B 11 43"},
      {u"=123456789012345678901", "1F DA BC 04 7E 3A C5 1A 44"},
      {u"=12345678901234.5", "1F 00 E5 5F 9C E7 74 A6 42"},
      {u"=0.12345678901234567890123", "1F 5F F6 46 37 DD 9A BF 3F"},
      {u"=.25", "1F 00 00 00 00 00 00 D0 3F"},
      {u"=1.", "1E 01 00"},
      {u"=\"abc\"&1", "17 03 00 61 62 63 1E 01 00 08"},                // as POI writes it
      {u"=\"a\"\"\u00e9\"", "17 03 00 61 22 E9"},                       // 8-bit when every character fits
      {u"=\"\u0436\"", "17 01 01 36 04"},                               // else UTF-16
      {u"=TRUE", "1D 01"},
      {u"=false()", "41 23 00"},
      {u"=#DIV/0!", "1C 07"},
      {u"=#n/a", "1C 2A"},
      {u"=#Div/0!", "1C 07"},  // any case
      {u"=#nuLL!", "1C 00"},
      {u"=#NUM!", "1C 24"},
      {u"={1,2;3,4}",  // as POI writes it: cce counts the 8 bytes of the token only
       "40 00 00 00 00 00 00 00 01 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40 01 00 00 00 00 00 00 08 "
       "40 01 00 00 00 00 00 00 10 40"},
      {u"={\"a\",TRUE;#N/A,-1}",
       "40 00 00 00 00 00 00 00 01 01 00 02 01 00 00 61 04 01 00 00 00 00 00 00 00 10 2A 00 00 00 00 00 00 00 01 00 00 00 "
       "00 00 00 F0 BF"},
      // References: "$" clears the relative bit; whole columns and rows.
      {u"=A1", "44 00 00 00 C0"},
      {u"=$B$3", "44 02 00 01 00"},
      {u"=B$3+$B3", "44 02 00 01 40 44 02 00 01 80 03"},
      {u"=IV65536", "44 FF FF FF C0"},
      {u"=A1:C4", "45 00 00 03 00 00 C0 02 C0"},
      {u"=A:A", "45 00 00 FF FF 00 40 00 40"},                           // as POI writes it
      {u"=$A:C", "45 00 00 FF FF 00 00 02 40"},
      {u"=SUM(1:1)", "25 00 00 00 00 00 80 FF 80 19 10 00 00"},         // as POI writes it
      {u"=Sheet2!A1", "5A 00 00 00 00 00 C0"},
      {u"='My Sheet'!A1:B2+'O''Brien'!C3", "5B 00 00 00 00 01 00 00 C0 01 C0 5A 01 00 02 00 02 C0 03"},
      {u"=SUM(Sheet1:Sheet2!A1:B4)", "3B 00 00 00 00 03 00 00 C0 01 C0 19 10 00 00"},
      // Operators, their precedence and grouping.
      {u"=-2^2", "1E 02 00 13 1E 02 00 07"},  // negation binds tighter than "^": 4
      {u"=2^3^2", "1E 02 00 1E 03 00 07 1E 02 00 07"},  // from the left: 64
      {u"=-2%", "1E 02 00 13 14"},
      {u"=+A1", "44 00 00 00 C0 12"},
      {u"=1+2*3-4/5", "1E 01 00 1E 02 00 1E 03 00 05 03 1E 04 00 1E 05 00 06 04"},
      {u"=(1+2)*3", "1E 01 00 1E 02 00 03 15 1E 03 00 05"},
      {u"=1&2=3", "1E 01 00 1E 02 00 08 1E 03 00 0B"},
      {u"=1<>2", "1E 01 00 1E 02 00 0E"},
      {u"=1 <= 2", "1E 01 00 1E 02 00 0A"},  // spaces that are not the intersection are dropped
      {u"=A1 B1", "24 00 00 00 C0 24 00 00 01 C0 0F"},
      {u"=SUM((A1,B1))", "24 00 00 00 C0 24 00 00 01 C0 10 15 19 10 00 00"},
      {u"=A1:INDEX(A1:B2,1,1)", "24 00 00 00 C0 25 00 00 01 00 00 C0 01 C0 1E 01 00 1E 01 00 22 03 1D 00 11"},
      // Calls: ptgFunc for a fixed count, ptgFuncVar for the others, tAttrSum.
      {u"=SUM(A1:A3)", "25 00 00 02 00 00 C0 00 C0 19 10 00 00"},        // as POI writes it
      {u"=SUM(A1,B1)", "24 00 00 00 C0 24 00 00 01 C0 42 02 04 00"},     // as POI writes it
      {u"=ABS(A1:A3)", "45 00 00 02 00 00 C0 00 C0 41 18 00"},          // as POI writes it
      {u"=ROUND(A1,)", "44 00 00 00 C0 16 41 1B 00"},
      {u"=INDEX(A1:B2,1,1)", "25 00 00 01 00 00 C0 01 C0 1E 01 00 1E 01 00 42 03 1D 00"},  // as POI writes it
      {u"=SUM(INDEX(A1:B2,1,1))", "25 00 00 01 00 00 C0 01 C0 1E 01 00 1E 01 00 22 03 1D 00 19 10 00 00"},
      {u"=ROWS(A1:B2)", "65 00 00 01 00 00 C0 01 C0 41 4C 00"},          // array class where it takes an array
      {u"=SUMPRODUCT(A1:A3*B1:B3)",                                     // forced array class, as POI writes it
       "65 00 00 02 00 00 C0 00 C0 65 00 00 02 00 01 C0 01 C0 05 42 01 E4 00"},
      {u"=MDETERM(ABS(A1))", "64 00 00 00 C0 61 18 00 41 A3 00"},
      // IF, CHOOSE and volatile functions.
      {u"=IF(A1,B1,C1)",                                                // as POI writes it
       "44 00 00 00 C0 19 02 09 00 24 00 00 01 C0 19 08 0C 00 24 00 00 02 C0 19 08 03 00 42 03 01 00"},
      {u"=IF(A1,1)", "44 00 00 00 C0 19 02 07 00 1E 01 00 19 08 03 00 42 02 01 00"},  // as POI writes it
      {u"=CHOOSE(2,1,2,3)",
       "1E 02 00 19 04 03 00 08 00 0F 00 16 00 1D 00 1E 01 00 19 08 11 00 1E 02 00 19 08 0A 00 1E 03 00 19 08 03 00 "
       "42 04 64 00"},
      {u"=NOW()", "19 01 00 00 41 4A 00"},
      {u"=1+OFFSET(A1,1,1)", "19 01 00 00 1E 01 00 24 00 00 00 C0 1E 01 00 1E 01 00 42 03 4E 00 03"},
      // Names: ptgName with the host's index; a sheet-level name wins on its sheet.
      {u"=Total", "43 01 00 00 00"},
      {u"=SUM(total)", "23 01 00 00 00 19 10 00 00"},
      {u"=Tax", "43 04 00 00 00"},
      {u"=F(1,A1)", "23 02 00 00 00 1E 01 00 24 00 00 00 C0 42 03 FF 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compile(c.text).tokens, c.tokens) << ToUtf8(c.text);
  EXPECT_EQ(Compile(u"=Tax", 1).tokens, "43 03 00 00 00");
}

TEST(FullCompile, SheetSpansGoToTheExternSheetObjectUnquoted) {
  const Compiled c = Compile(u"='O''Brien'!A1+Sheet1:Sheet2!B2+'Sheet1:My Sheet'!C3+'o''brien'!D4");
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0].first, 3);
  EXPECT_EQ(c.entries[1].first, 0);
  EXPECT_EQ(c.entries[1].last, 1);
  EXPECT_EQ(c.entries[2].last, 2);
}

// Strings of every length up to a few groups of four characters, 8-bit or
// with one character above U+00FF at each place, in ptgStr and in an
// array's data, against their bytes written one character at a time.
TEST(FullCompile, StringsOfEveryLengthKeepEveryCharacter) {
  for (size_t n = 0; n <= 13; ++n) {
    for (size_t wide_at = 0; wide_at <= n; ++wide_at) {  // n: none
      std::u16string s;
      for (size_t i = 0; i < n; ++i) s += i == wide_at ? u'\u0436' : i % 3 == 2 ? u'\u00e9' : static_cast<char16_t>(u'a' + i);
      const bool wide = wide_at < n;
      std::vector<uint8_t> chars;
      for (const char16_t c : s) {
        chars.push_back(static_cast<uint8_t>(c & 0xFF));
        if (wide) chars.push_back(static_cast<uint8_t>(c >> 8));
      }
      std::vector<uint8_t> str = {0x17, static_cast<uint8_t>(n), static_cast<uint8_t>(wide)};
      str.insert(str.end(), chars.begin(), chars.end());
      EXPECT_EQ(Compile(u"=\"" + s + u"\"").tokens, Hex(str)) << n << " " << wide_at;
      std::vector<uint8_t> array = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, static_cast<uint8_t>(n), 0, static_cast<uint8_t>(wide)};
      array.insert(array.end(), chars.begin(), chars.end());
      EXPECT_EQ(Compile(u"={\"" + s + u"\"}").tokens, Hex(array)) << n << " " << wide_at;
    }
  }
}

// Numbers at the edges of ptgInt.
TEST(FullCompile, IntegersFrom0To65535AreIntTokens) {
  EXPECT_EQ(Compile(u"=0").tokens, "1E 00 00");
  EXPECT_EQ(Compile(u"=65534.5").tokens, "1F 00 00 00 00 D0 FF EF 40");
  EXPECT_EQ(Compile(u"=1E-300").tokens.substr(0, 2), "1F");
  EXPECT_EQ(Compile(u"=4294967296").tokens, "1F 00 00 00 00 00 00 F0 41");
}

// The texts that give the most operations and token bytes per character
// (missing arguments, each with a jump after it; wide strings) and the most
// operations a text can give before the expression limit (IF of missing
// arguments, padded with spaces): the compiler keeps room for all of them
// before it reads the text.
TEST(FullCompile, DenseTextsFitTheRoomKeptForThem) {
  const auto repeat = [](std::u16string_view s, size_t n) {
    std::u16string r;
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
  };
  const auto cce = [](const std::u16string& text) { return Compile(text).tokens.size() / 3 + 1; };
  // CHOOSE(1,,...): ptgInt, tAttrChoose, a ptgMissArg and a tAttrSkip per choice, ptgFuncVar.
  for (const size_t k : {1u, 2u, 28u})
    EXPECT_EQ(cce(u"=CHOOSE(1" + repeat(u",", k) + u")"), 3 + 4 + 2 * (k + 1) + 5 * k + 4) << k;
  EXPECT_EQ(cce(u"=\"" + repeat(u"\u0436", 255) + u"\""), 3 + 2 * 255u);
  // IF(,,): 19 bytes, and "+" between them.
  const std::u16string padded = u"IF(" + repeat(u" ", 20) + u"," + repeat(u" ", 20) + u",)";
  const std::u16string ifs = u"=" + padded + repeat(u"+" + padded, 89);
  EXPECT_GT(ifs.size(), 3600u);
  EXPECT_EQ(cce(ifs), 90 * 19 + 89u);
  Formula f;
  f.Language(Language::Full);
  f.formulaString(u"=" + padded + repeat(u"+" + padded, 1000));
  EXPECT_EQ(ErrorOf([&] { f.Serialize(); }), 9);
}

}  // namespace
}  // namespace brindle::test
