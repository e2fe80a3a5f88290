// Formula cells of a Workbook: compiled on Save, checked, and given their
// computed results; failures name the cell, the formula and the cause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "biff_reader.hpp"
#include "brindle/formula.hpp"
#include "brindle/text.hpp"
#include "brindle/workbook.hpp"
#include "formula/sheet_table.hpp"
#include "xls/biff.hpp"
#include "xls/csv_types.hpp"
#include "xls/names.hpp"

namespace brindle::xls {
namespace {

using test::OfType;
using test::Record;
using test::Records;
using test::StreamOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Rows of "field,field" with fields typed as the CSV reader types them.
void Fill(Worksheet& sheet, std::string_view rows) {
  for (uint32_t r = 0; !rows.empty(); ++r) {
    const std::string_view line = rows.substr(0, rows.find('\n'));
    rows.remove_prefix(std::min(rows.size(), line.size() + 1));
    std::string_view rest = line;
    for (uint32_t c = 0; !rest.empty(); ++c) {
      const std::string_view field = rest.substr(0, rest.find(','));
      rest.remove_prefix(std::min(rest.size(), field.size() + 1));
      const FieldValue v = TypeOfField(field, false);
      if (field.empty()) continue;
      if (v.kind == FieldKind::Number) sheet.WriteNumber(r, c, v.number);
      else if (v.kind == FieldKind::Formula) sheet.WriteFormula(r, c, field);
      else sheet.WriteText(r, c, field);
    }
  }
}

struct Built {
  std::vector<uint8_t> stream;
  std::vector<std::string> warnings;
};

// Formulas of the default language unless told.
Built Build(std::vector<std::pair<const char*, const char*>> sheets, bool keep_going = false, bool parens = true,
            Language language = Language::Spec) {
  Workbook book;
  book.FormulaLanguage(language);
  Built b;
  book.OnWarning([&](const std::string& w) { b.warnings.push_back(w); });
  book.DisplayParentheses(parens);
  book.book().options.keep_going = keep_going;
  for (const auto& [name, rows] : sheets) {
    Fill(book.AddSheet(name), rows);
    book.book().sheets().back().set_source(std::string(name) + ".csv");
  }
  b.stream = StreamOf(book);
  return b;
}

std::string FailureOf(std::vector<std::pair<const char*, const char*>> sheets) {
  try {
    Build(std::move(sheets));
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 5);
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

std::vector<uint8_t> Rgce(const Record& r) { return std::vector<uint8_t>(r.data.begin() + 22, r.data.end()); }

TEST(FormulaCells, RecordsCarryTheirValues) {
  const Built b = Build({{"S", "4,=A1*2,=(1+2)*3,=1/0,=AVERAGE(Z1:Z2),=E1+1\n,=D1\n"}});
  const std::vector<Record> formulas = OfType(Records(b.stream), kFormula);
  ASSERT_EQ(formulas.size(), 6u);
  EXPECT_EQ(Num(formulas[0]), std::bit_cast<uint64_t>(8.0));
  EXPECT_EQ(Num(formulas[1]), std::bit_cast<uint64_t>(9.0));
  EXPECT_EQ(Num(formulas[2]), 0xFFFF000000070002u);  // #DIV/0!
  EXPECT_EQ(Num(formulas[3]), 0xFFFF000000000003u);  // Empty: the empty string
  EXPECT_EQ(Num(formulas[4]), 0xFFFF000000000003u);  // reads E1's Empty
  EXPECT_EQ(Num(formulas[5]), 0xFFFF000000070002u);  // reads D1's error
  for (const Record& r : formulas) {
    EXPECT_EQ(r.U16(4), 15);
    EXPECT_EQ(r.U16(14), 0x0002);
  }
  // Row and column of the cell; display parentheses on by default.
  EXPECT_EQ(formulas[5].U16(0), 1);
  EXPECT_EQ(formulas[5].U16(2), 1);
  EXPECT_THAT(Rgce(formulas[1]), ElementsAre(0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x15, 0x1E, 3, 0, 0x05));
  const Built plain = Build({{"S", "=(1+2)*3\n"}}, false, false);
  EXPECT_THAT(Rgce(OfType(Records(plain.stream), kFormula)[0]), ElementsAre(0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05));

  EXPECT_THAT(b.warnings, ElementsAre("S.csv: S!D1: =1/0: error 11 (Division by zero), cached as #DIV/0!",
                                      "S.csv: S!B2: =D1: error 11 (S!D1: Division by zero), cached as #DIV/0!"));
}

// Formulas read the workbook's cells as they would read a table holding
// each cell's value under its key: the cached results agree.
TEST(FormulaCells, CellsOfEveryTypeAsFormulasReadThem) {
  Workbook book;
  book.FormulaLanguage(Language::Spec);
  Worksheet& s = book.AddSheet("S");
  s.WriteNumber(0, 0, 2);
  s.WriteBoolean(0, 1, true);
  CellFormat wrap;
  wrap.wrap = true;
  s.WriteBlank(0, 2, book.AddFormat(wrap));
  s.WriteText(0, 3, "3");
  s.WriteError(0, 4, ErrorCode::NA);
  s.WriteDate(0, 5, {1900, 1, 3});
  CellTable table;
  table.Add(u"000!A1", 2.0);
  table.Add(u"000!B1", true);
  table.Add(u"000!D1", std::u16string(u"3"));
  table.Add(u"000!E1", ErrorValue{ErrorCode::NA});
  table.Add(u"000!F1", 3.0);
  const char* formulas[] = {"=A1+B1", "=C1+1", "=SUM(A1:F1)", "=COUNT(A1:D1)", "=D1*2", "=E1", "=a1*F1", "=AVERAGE(A1:C1)"};
  for (uint32_t c = 0; c < std::size(formulas); ++c) s.WriteFormula(1, c, formulas[c]);
  const std::vector<Record> records = OfType(Records(StreamOf(book)), kFormula);
  ASSERT_EQ(records.size(), std::size(formulas));
  Formula().SheetNames(std::vector<std::string>{"S"});
  for (size_t c = 0; c < std::size(formulas); ++c) {
    Formula f;
    f.formulaString(std::string_view(formulas[c]));
    FormulaValue expected;
    try {
      if (const CalcResult r = f.CalculateCell(table)) expected = *r;
    } catch (const Error& e) {
      expected = e;
    }
    EXPECT_EQ(Num(records[c]), std::bit_cast<uint64_t>(CachedResult(expected))) << formulas[c];
  }
}

TEST(FormulaCells, SerializeErrorsNameFileCellFormulaAndError) {
  const std::pair<const char*, const char*> cases[] = {
      {"1,=40000\n", "S.csv: S!B1: =40000: error 6 (Overflow)"},
      {"1\n=E(2)\n", "S.csv: S!A2: =E(2): error 5 (Invalid procedure call or argument)"},
      {"=A40000\n", "S.csv: S!A1: =A40000: error 6 (Overflow)"},
      {"=Nosuch!A1+1\n", "S.csv: S!A1: =Nosuch!A1+1: error 5 (The workbook has no sheet named \"Nosuch\")"},
      {"=B1,=A1\n", "a cycle of formula cells: S!A1 -> S!B1 -> S!A1"},
  };
  for (const auto& [rows, message] : cases) EXPECT_EQ(FailureOf({{"S", rows}}), message);
}

TEST(FormulaCells, MalformedFormulasFailOrBecomeText) {
  for (const char* formula : {"=-5", "=()", "=(1)(2)", "=B0", "=IW1", "=1+"})
    EXPECT_THAT(FailureOf({{"S", formula}}), HasSubstr(std::string("S.csv: S!A1: ") + formula + ": malformed formula: "));
  const Built b = Build({{"S", "=-5,=A1*2,=3*4,=-5\n"}}, true);
  EXPECT_THAT(b.warnings, ElementsAre(HasSubstr("S!A1: =-5: malformed formula: ptgSub at byte 3 lacks an operand; written as text"),
                                      HasSubstr("S!D1: =-5: malformed formula"),
                                      "S.csv: S!B1: =A1*2: error 13 (Type mismatch), cached as #VALUE!"));
  const std::vector<Record> records = Records(b.stream);
  std::vector<uint16_t> cells;
  for (const Record& r : records)
    if (r.type == kLabelSst || r.type == kFormula) cells.push_back(r.type);
  EXPECT_THAT(cells, ElementsAre(kLabelSst, kFormula, kFormula, kLabelSst));
  // The two texts share one string.
  EXPECT_EQ(OfType(records, kSst)[0].U32(0), 2u);
  EXPECT_EQ(OfType(records, kSst)[0].U32(4), 1u);
}

TEST(FormulaCells, SaveLeavesTheThreadsSheetNamesAsTheyWere) {
  Formula().SheetNames(std::vector<std::string>{"Mine"});
  Workbook book;
  Fill(book.AddSheet("S"), "=1+1\n");
  book.SaveToBuffer();
  const SheetNameTable& table = ThreadSheetTable();
  EXPECT_THAT(table.names, ElementsAre(u"Mine"));
}

}  // namespace
}  // namespace brindle::xls

namespace brindle::xls {
namespace {

// Full-language formulas: results of every type, cached as BIFF8 stores them.
TEST(FullLanguageCells, TypedResultsAsBiff8StoresThem) {
  Workbook book;  // the full language is the default
  std::vector<std::string> warnings;
  book.OnWarning([&](const std::string& w) { warnings.push_back(w); });
  book.book().options.now = 46381.75;
  Worksheet& s = book.AddSheet("S");
  const char* formulas[] = {"=\"abc\"&1", "=\"\"", "=1>0", "=1/0", "=2^3^2", "=TREND(1,1,1)", "=F1+1", "=NOW()", "=-2^2"};
  for (uint32_t c = 0; c < std::size(formulas); ++c) s.WriteFormula(0, c, formulas[c]);
  const std::vector<Record> records = Records(StreamOf(book));
  std::vector<Record> cells;
  for (const Record& r : records)
    if (r.type == kFormula || r.type == kString) cells.push_back(r);
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(Num(cells[0]), 0xFFFF000000000000u);  // a text: STRING follows
  ASSERT_EQ(cells[1].type, kString);
  EXPECT_THAT(cells[1].data, ElementsAre(4, 0, 0, 'a', 'b', 'c', '1'));
  EXPECT_EQ(Num(cells[2]), 0xFFFF000000000003u);  // "": no STRING record
  EXPECT_EQ(cells[3].type, kFormula);
  EXPECT_EQ(Num(cells[3]), 0xFFFF000000010001u);  // TRUE
  EXPECT_EQ(Num(cells[4]), 0xFFFF000000070002u);  // #DIV/0!
  EXPECT_EQ(Num(cells[5]), std::bit_cast<uint64_t>(64.0));
  EXPECT_EQ(Num(cells[6]), 0xFFFF0000002A0002u);  // not computed: #N/A and calculate again
  EXPECT_EQ(cells[6].U16(14), 0x0003);
  EXPECT_EQ(Num(cells[7]), 0xFFFF0000002A0002u);  // reads it: not computed either
  EXPECT_EQ(cells[7].U16(14), 0x0003);
  EXPECT_EQ(cells[5].U16(14), 0x0002);
  EXPECT_EQ(Num(cells[8]), std::bit_cast<uint64_t>(46381.75));
  EXPECT_EQ(Num(cells[9]), std::bit_cast<uint64_t>(4.0));
  EXPECT_THAT(warnings, ElementsAre("S!D1: =1/0: the result is #DIV/0!", HasSubstr("S!F1: =TREND(1,1,1): TREND is not computed"),
                                    HasSubstr("S!G1: =F1+1: TREND is not computed")));
}

TEST(FullLanguageCells, NamesBecomeNameRecordsAndFormulasUseThem) {
  Workbook book;
  Worksheet& data = book.AddSheet("Data");
  Worksheet& other = book.AddSheet("Other");
  data.WriteNumber(0, 0, 1);
  data.WriteNumber(1, 0, 2);
  book.DefineName("Total", "=Data!$A$1:$A$2");
  book.DefineName("Rate", "2");
  data.DefineName("Rate", "=0.5");
  data.WriteFormula(0, 1, "=SUM(Total)*Rate");
  other.WriteFormula(0, 0, "=Rate+SUM(total)");
  const std::vector<Record> records = Records(StreamOf(book));
  const std::vector<Record> names = OfType(records, kName);
  ASSERT_EQ(names.size(), 3u);
  // Total: workbook-level (itab 0), "Total", one ptgArea3d in reference class.
  const Record& total = names[0];
  EXPECT_EQ(total.data[3], 5);        // cch
  EXPECT_EQ(total.U16(4), 11);        // cce
  EXPECT_EQ(total.U16(8), 0);         // itab
  EXPECT_EQ(std::string(total.data.begin() + 15, total.data.begin() + 20), "Total");
  EXPECT_EQ(total.data[20], 0x3B);
  EXPECT_EQ(names[2].U16(8), 1);      // Data's Rate: sheet 0 + 1
  // The NAME records come after EXTERNSHEET, whose entries their tokens use.
  EXPECT_LT(OfType(records, kExternsheet)[0].offset, total.offset);
  const std::vector<Record> formulas = OfType(records, kFormula);
  EXPECT_EQ(Num(formulas[0]), std::bit_cast<uint64_t>(1.5));  // the sheet's Rate wins on its sheet
  EXPECT_EQ(Num(formulas[1]), std::bit_cast<uint64_t>(5.0));
}

TEST(FullLanguageCells, FaultsNameTheCellTheNameAndTheCause) {
  const auto failure = [](const std::function<void(Workbook&)>& fill) {
    Workbook book;
    book.AddSheet("S").WriteNumber(0, 0, 1);
    try {
      fill(book);
      book.SaveToBuffer();
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 5);
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  const std::pair<std::function<void(Workbook&)>, const char*> cases[] = {
      {[](Workbook& b) { b.sheet(0).WriteFormula(1, 0, "=SUM(A1"); }, "S!A2: =SUM(A1: position 8:"},
      {[](Workbook& b) { b.sheet(0).WriteFormula(1, 0, "=IFERROR(1,2)"); }, "S!A2: =IFERROR(1,2): position 2:"},
      {[](Workbook& b) { b.sheet(0).WriteFormula(1, 0, "=Nosuch"); }, "S!A2: =Nosuch: position 2:"},
      {[](Workbook& b) { b.sheet(0).WriteFormula(1, 0, "=B2"); b.sheet(0).WriteFormula(1, 1, "=A2*2"); },
       "a cycle of formula cells: S!A2 -> S!B2 -> S!A2"},
      {[](Workbook& b) { b.DefineName("Total", "=$A$1"); },
       "the name Total = =$A$1: a workbook-level name names the sheet of each reference"},
      {[](Workbook& b) { b.DefineName("Total", "=Other!A1"); }, "the name Total = =Other!A1: "},
      {[](Workbook& b) { b.sheet(0).DefineName("X", "=SUM("); }, "the name S!X = =SUM(: position 6:"},
      {[](Workbook& b) { b.DefineName("B3", "1"); }, "the name B3: a defined name cannot be a cell reference"},
      {[](Workbook& b) { b.DefineName("x", "1"); b.DefineName("X", "2"); }, "the name X: it is defined already"},
      {[](Workbook& b) { b.DefineName("Print_Area", "=S!$A$1"); }, "the name Print_Area: a built-in name"},
  };
  for (const auto& [fill, message] : cases) EXPECT_THAT(failure(fill), HasSubstr(message)) << message;
}

TEST(FullLanguageCells, NameRules) {
  for (const char16_t* good : {u"Total", u"_x", u"\\x", u"a.b", u"Q1_2024", u"IW1", u"AAAA1", u"Größe", u"R1C1x", u"A1B"})
    EXPECT_EQ(DefinedNameProblem(good), "") << ToUtf8(good);
  for (const char16_t* bad : {u"", u"1a", u"a b", u"A1", u"iv65536", u"R1C1", u"r", u"C3", u"R2C", u"TRUE", u"a-b",
                              u"print_titles"})
    EXPECT_NE(DefinedNameProblem(bad), "") << ToUtf8(bad);
  EXPECT_NE(DefinedNameProblem(std::u16string(256, u'a')), "");
}

// A default-language formula reads a full-language formula's result.
TEST(FullLanguageCells, TheLanguagesMix) {
  Workbook book;
  Worksheet& s = book.AddSheet("S");
  s.WriteFormula(0, 0, "=IF(TRUE,20,0)");
  book.FormulaLanguage(Language::Spec);
  s.WriteFormula(0, 1, "=A1*2");
  const std::vector<Record> formulas = OfType(Records(StreamOf(book)), kFormula);
  EXPECT_EQ(Num(formulas[0]), std::bit_cast<uint64_t>(20.0));
  EXPECT_EQ(Num(formulas[1]), std::bit_cast<uint64_t>(40.0));
}

// Workbook::Now sets what TODAY and NOW read on Save; a serial outside the
// dates of the 1900 count is refused and leaves the clock as it was.
TEST(FullLanguageCells, TheClockOfTodayAndNow) {
  Workbook book;
  Worksheet& s = book.AddSheet("S");
  const char* formulas[] = {"=TODAY()", "=NOW()", "=YEAR(TODAY())*100+MONTH(NOW())", "=TEXT(NOW(),\"yyyy-mm-dd hh:mm\")"};
  for (uint32_t c = 0; c < std::size(formulas); ++c) s.WriteFormula(0, c, formulas[c]);
  EXPECT_EQ(book.now(), std::nullopt);
  book.Now(45306.75);  // 2024-01-15 18:00
  for (const double bad : {-1.0, 2958466.0, std::nan(""), HUGE_VAL}) {
    try {
      book.Now(bad);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 5);
      EXPECT_THAT(e.what(), HasSubstr("the clock of TODAY and NOW"));
    }
  }
  EXPECT_EQ(book.now(), 45306.75);
  const std::vector<Record> records = Records(StreamOf(book));
  const std::vector<Record> cells = OfType(records, kFormula);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(Num(cells[0]), std::bit_cast<uint64_t>(45306.0));
  EXPECT_EQ(Num(cells[1]), std::bit_cast<uint64_t>(45306.75));
  EXPECT_EQ(Num(cells[2]), std::bit_cast<uint64_t>(202401.0));
  const Record text = OfType(records, kString).at(0);
  EXPECT_EQ(std::string(text.data.begin() + 3, text.data.end()), "2024-01-15 18:00");
  // The last moment of 9999 is a date; none puts back the system's clock.
  book.Now(2958465.99999);
  EXPECT_EQ(Num(OfType(Records(StreamOf(book)), kFormula)[0]), std::bit_cast<uint64_t>(2958465.0));
  book.Now(std::nullopt);
  EXPECT_EQ(book.now(), std::nullopt);
  EXPECT_GT(std::bit_cast<double>(Num(OfType(Records(StreamOf(book)), kFormula)[0])), 45306.0);
}

}  // namespace
}  // namespace brindle::xls

namespace brindle::xls {
namespace {

TEST(FormulaCells, TheLookupLimitEndsTheSaveNamingTheCell) {
  for (const Language language : {Language::Spec, Language::Full}) {
    Workbook book;
    book.FormulaLanguage(language);
    book.book().options.lookup_limit = 10;
    Worksheet& s = book.AddSheet("S");
    for (uint32_t r = 0; r < 20; ++r) s.WriteNumber(r, 0, 1);
    s.WriteFormula(0, 1, "=SUM(A1:A5)");
    s.WriteFormula(1, 1, "=SUM(A1:A20)");
    try {
      book.SaveToBuffer();
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 9);
      EXPECT_THAT(e.what(), HasSubstr("S!B2"));
      EXPECT_THAT(e.what(), HasSubstr("lookup limit reached"));
    }
  }
}

}  // namespace
}  // namespace brindle::xls
