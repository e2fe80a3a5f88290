#include "xls/workbook.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

#include "biff_reader.hpp"
#include "brindle/text.hpp"
#include "xls/biff.hpp"
#include "xls/csv.hpp"
#include "xls/failure.hpp"
#include "xls/ptg.hpp"

namespace brindle::xls {
namespace {

using test::Record;
using test::Records;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<InputSheet> Sheets(std::initializer_list<std::pair<const char16_t*, const char*>> sheets) {
  std::vector<InputSheet> out;
  for (const auto& [name, csv] : sheets)
    out.push_back(ParseCsvSheet(csv, ToUtf8(name) + ".csv", name));
  return out;
}

struct Built {
  std::vector<uint8_t> stream;
  std::vector<std::string> warnings;
};

Built Build(std::vector<InputSheet> sheets, WorkbookOptions options = {}) {
  Workbook book(std::move(sheets), options);
  Built b;
  book.Compile([&](const std::string& w) { b.warnings.push_back(w); });
  b.stream = book.Stream();
  return b;
}

std::string FailureOf(std::vector<InputSheet> sheets, WorkbookOptions options = {}) {
  try {
    Build(std::move(sheets), options);
  } catch (const Failure& e) {
    return e.what();
  }
  return "no failure";
}

// The 8 bytes of a FORMULA record's cached result.
uint64_t Num(const Record& r) {
  uint64_t bits = 0;
  for (size_t k = 0; k < 8; ++k) bits |= uint64_t{r.data[6 + k]} << (8 * k);
  return bits;
}

TEST(Workbook, RecordsInTheOrderReadersNeed) {
  const Built b = Build(Sheets({{u"Data", "Label,2\n=B1*3,=A2+1\n"}, {u"Сводка", "=SUM(Data!B1:B2)\n"}}));
  const std::vector<Record> records = Records(b.stream);
  std::vector<uint16_t> types;
  for (const Record& r : records) types.push_back(r.type);
  std::vector<uint16_t> expected = {kBof, kCodepage, kWindow1};
  expected.insert(expected.end(), 5, kFont);
  expected.insert(expected.end(), 16, kXf);
  expected.insert(expected.end(), {kStyle, kBoundsheet, kBoundsheet, kSupbook, kExternsheet, kSst, kEof});
  expected.insert(expected.end(), {kBof, kDimensions, kLabelSst, kNumber, kFormula, kFormula, kWindow2, kEof});
  expected.insert(expected.end(), {kBof, kDimensions, kFormula, kWindow2, kEof});
  EXPECT_EQ(types, expected);

  // BIFF8 globals, then worksheets; each BOUNDSHEET points at its sheet's BOF.
  EXPECT_EQ(records[0].U16(0), 0x0600);
  EXPECT_EQ(records[0].U16(2), 0x0005);
  EXPECT_EQ(records[1].U16(0), 1200);
  const Record& first = records[25];
  const Record& second = records[26];
  for (const auto& [bound, bof] : {std::pair{first, size_t{31}}, std::pair{second, size_t{39}}}) {
    EXPECT_EQ(bound.U32(0), records[bof].offset);
    EXPECT_EQ(records[bof].U16(2), 0x0010);
  }
  // Names: Latin-1 in one byte a character, anything else in UTF-16.
  EXPECT_THAT(std::vector<uint8_t>(first.data.begin() + 6, first.data.end()),
              ElementsAre(4, 0, 'D', 'a', 't', 'a'));
  EXPECT_EQ(second.data[6], 6);
  EXPECT_EQ(second.data[7], 1);
  EXPECT_EQ(second.U16(8), 0x0421);  // С
  // SUPBOOK for this workbook's two sheets; one XTI entry, sheet 0 to 0.
  EXPECT_THAT(records[27].data, ElementsAre(2, 0, 0x01, 0x04));
  EXPECT_THAT(records[28].data, ElementsAre(1, 0, 0, 0, 0, 0, 0, 0));
  // DIMENSIONS: rows 0 to 1 (last + 1 = 2), columns 0 to 1 (2).
  EXPECT_THAT(records[32].data, ElementsAre(0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0));
}

TEST(Workbook, FormulaRecordsCarryTheirValues) {
  const Built b = Build(Sheets({{u"S", "4,=A1*2,=(1+2)*3,=1/0,=AVERAGE(Z1:Z2),=E1+1\n,=D1\n"}}));
  std::vector<Record> formulas;
  for (const Record& r : Records(b.stream))
    if (r.type == kFormula) formulas.push_back(r);
  ASSERT_EQ(formulas.size(), 6u);
  EXPECT_EQ(Num(formulas[0]), std::bit_cast<uint64_t>(8.0));
  EXPECT_EQ(Num(formulas[1]), std::bit_cast<uint64_t>(9.0));
  EXPECT_EQ(Num(formulas[2]), 0xFFFF000000070002u);  // #DIV/0!
  EXPECT_EQ(Num(formulas[3]), 0xFFFF000000000003u);  // Empty: the empty string
  EXPECT_EQ(Num(formulas[4]), 0xFFFF000000000003u);  // reads E1's Empty
  EXPECT_EQ(Num(formulas[5]), 0xFFFF000000070002u);  // reads D1's error
  for (const Record& r : formulas) {
    EXPECT_EQ(r.U16(4), kCellXf);
    EXPECT_EQ(r.U16(14), kFormulaFlags);
  }
  // Row and column of the cell; display parentheses on by default.
  EXPECT_EQ(formulas[5].U16(0), 1);
  EXPECT_EQ(formulas[5].U16(2), 1);
  const auto rgce = [](const Record& r) { return std::vector<uint8_t>(r.data.begin() + 22, r.data.end()); };
  EXPECT_THAT(rgce(formulas[1]), ElementsAre(0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x15, 0x1E, 3, 0, 0x05));
  const Built plain = Build(Sheets({{u"S", "=(1+2)*3\n"}}), {.display_parens = false});
  EXPECT_THAT(rgce(Records(plain.stream)[32]), ElementsAre(0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05));

  EXPECT_THAT(b.warnings, ElementsAre("S.csv: S!D1: =1/0: error 11 (Division by zero), cached as #DIV/0!",
                                      "S.csv: S!B2: =D1: error 11 (S!D1: Division by zero), cached as #DIV/0!"));
}

// The strings of SST and its CONTINUE records, read as BIFF8 readers do: a
// string's characters may go on in the next record behind a new option byte.
std::vector<std::u16string> ReadSharedStrings(const std::vector<Record>& records, uint32_t& total) {
  size_t r = 0;
  while (records[r].type != kSst) ++r;
  total = records[r].U32(0);
  const uint32_t unique = records[r].U32(4);
  size_t at = 8;
  const auto next_record = [&] {
    ++r;
    EXPECT_EQ(records[r].type, kContinue);
    at = 0;
  };
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < unique; ++i) {
    if (at == records[r].data.size()) next_record();
    const uint16_t length = records[r].U16(at);
    bool wide = records[r].data.at(at + 2) & 1;
    at += 3;
    std::u16string s;
    while (s.size() < length) {
      if (at == records[r].data.size()) {
        next_record();
        wide = records[r].data.at(at++) & 1;
      }
      s += wide ? static_cast<char16_t>(records[r].U16(at)) : static_cast<char16_t>(records[r].data.at(at));
      at += wide ? 2 : 1;
    }
    out.push_back(std::move(s));
  }
  EXPECT_EQ(at, records[r].data.size());
  if (r + 1 < records.size()) {
    EXPECT_NE(records[r + 1].type, kContinue);
  }
  return out;
}

TEST(Workbook, SharedStringsContinuePastTheRecordLimit) {
  // Lengths chosen so that strings break inside their characters, in both
  // widths, and so that a header would fall on a record boundary.
  std::vector<std::u16string> strings = {std::u16string(10000, u'a'), std::u16string(5000, u'Ж'), u"short"};
  strings.push_back(std::u16string(8224 - 8 - 3 - 2, u'b'));  // fills the SST record to 8,222 bytes
  strings.push_back(u"next");
  for (int i = 0; i < 3000; ++i) {
    std::u16string s = ToUtf16(std::to_string(i));
    s.insert(0, 1, u's');
    if (i % 7 == 0) s += u"é€";
    strings.push_back(std::move(s));
  }
  RecordStream out;
  AddSharedStrings(out, {strings[3], strings[4]}, 2);
  AddSharedStrings(out, strings, 9999);
  const std::vector<Record> records = Records(out.bytes());
  for (const Record& r : records) EXPECT_LE(r.data.size(), kMaxRecordData);
  // The second string does not split its header: it starts a CONTINUE.
  EXPECT_EQ(records[0].data.size(), 8u + 3 + strings[3].size());
  EXPECT_EQ(records[1].type, kContinue);

  uint32_t total = 0;
  const std::vector<Record> second(records.begin() + 2, records.end());
  EXPECT_EQ(ReadSharedStrings(second, total), strings);
  EXPECT_EQ(total, 9999u);
}

TEST(Workbook, TextCellsShareStrings) {
  const Built b = Build(Sheets({{u"A", "x,y,x\n"}, {u"B", "y,long é\n"}}));
  const std::vector<Record> records = Records(b.stream);
  uint32_t total = 0;
  EXPECT_EQ(ReadSharedStrings(records, total), (std::vector<std::u16string>{u"x", u"y", u"long é"}));
  EXPECT_EQ(total, 5u);
  std::vector<uint32_t> indices;
  for (const Record& r : records)
    if (r.type == kLabelSst) indices.push_back(r.U32(6));
  EXPECT_THAT(indices, ElementsAre(0, 1, 0, 1, 2));
}

TEST(Workbook, SerializeErrorsFailNamingFileCellFormulaAndError) {
  struct Case {
    const char* csv;
    const char* message;
  } cases[] = {
      {"1,=40000\n", "S.csv: S!B1: =40000: error 6 (Overflow)"},
      {"1\n=E(2)\n", "S.csv: S!A2: =E(2): error 5 (Invalid procedure call or argument)"},
      {"=A40000\n", "S.csv: S!A1: =A40000: error 6 (Overflow)"},
      {"=Nosuch!A1+1\n", "S.csv: S!A1: =Nosuch!A1+1: error 5 (The workbook has no sheet named \"Nosuch\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(Sheets({{u"S", c.csv}})), c.message);
}

TEST(Workbook, MalformedFormulasFailOrBecomeText) {
  for (const char* formula : {"=-5", "=()", "=(1)(2)", "=B0", "=IW1", "=1+"}) {
    EXPECT_THAT(FailureOf(Sheets({{u"S", formula}})), HasSubstr(std::string("S.csv: S!A1: ") + formula + ": malformed formula: "));
  }
  const Built b = Build(Sheets({{u"S", "=-5,=A1*2,=3*4\n"}}), {.keep_going = true});
  EXPECT_THAT(b.warnings, ElementsAre(HasSubstr("S!A1: =-5: malformed formula: ptgSub at byte 3 lacks an operand; written as text"),
                                      "S.csv: S!B1: =A1*2: error 13 (Type mismatch), cached as #VALUE!"));
  std::vector<uint16_t> cells;
  for (const Record& r : Records(b.stream))
    if (r.type == kLabelSst || r.type == kFormula) cells.push_back(r.type);
  EXPECT_THAT(cells, ElementsAre(kLabelSst, kFormula, kFormula));
}

TEST(Workbook, SheetNamesFollowBiffRules) {
  const auto named = [](std::u16string a, std::u16string b) {
    std::vector<InputSheet> s(2);
    s[0].name = std::move(a);
    s[0].source = "a.csv";
    s[1].name = std::move(b);
    s[1].source = "b.csv";
    return s;
  };
  EXPECT_EQ(FailureOf(named(u"Data", u"")), "b.csv: sheet name \"\": a sheet name needs at least one character");
  EXPECT_EQ(FailureOf(named(u"Data", std::u16string(32, u'x'))),
            "b.csv: sheet name \"" + std::string(32, 'x') + "\": a sheet name has at most 31 characters");
  for (const char16_t* bad : {u"a/b", u"a\\b", u"[x]", u"a:b", u"a*", u"why?"})
    EXPECT_THAT(FailureOf(named(bad, u"ok")), HasSubstr("cannot hold any of [ ] : * ? / \\"));
  EXPECT_EQ(FailureOf(named(u"Data", u"dATA")), "b.csv: sheet name \"dATA\": another sheet has this name");
  EXPECT_EQ(FailureOf(named(std::u16string(31, u'Ä'), u"Data")), "no failure");
}

TEST(Workbook, BiffErrorCodes) {
  const std::pair<int32_t, const char*> cases[] = {
      {11, "#DIV/0!"}, {5, "#VALUE!"}, {13, "#VALUE!"}, {6, "#NUM!"}, {9, "#NUM!"}, {91, "#N/A"}, {1234, "#N/A"}};
  for (const auto& [number, name] : cases) EXPECT_STREQ(BiffErrorName(BiffErrorCode(number)), name) << number;
}

}  // namespace
}  // namespace brindle::xls
