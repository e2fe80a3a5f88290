#include "full/eval/workbook_calculation.hpp"

#include <gtest/gtest.h>

#include "support/full_eval.hpp"
#include "support/test_hosts.hpp"

namespace brindle::full {
namespace {

using test::Describe;

std::u16string Num(uint32_t n) {
  std::u16string s;
  for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
  return s;
}

TEST(WorkbookCalculation, EachFormulaRunsAfterTheCellsItReads) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  // A chain read downward, long enough that recursion would overflow:
  // A1 = A2 + 1, ..., A20000 = 1.
  constexpr uint16_t kChain = 20000;
  for (uint16_t r = 0; r + 1 < kChain; ++r) calc.AddFormula(0, r, 0, u"=A" + Num(r + 2u) + u"+1");
  const size_t last = calc.AddFormula(0, kChain - 1, 0, u"=1");
  // Areas holding formulas, a reference made from text, and a formula on
  // another sheet; added before the cells they read.
  const size_t sum = calc.AddFormula(0, 0, 1, u"=SUM(C1:C3)&\"!\"");
  const size_t indirect = calc.AddFormula(0, 1, 1, u"=INDIRECT(\"Sheet2!\"&\"B5\")*2");
  calc.AddFormula(0, 1, 2, u"=D1*2");  // C2
  cells.Set(0, 0, 2, 1.0);             // C1
  cells.Set(0, 0, 3, 5.0);             // D1
  calc.AddFormula(1, 4, 1, u"=3+4");   // Sheet2!B5
  calc.Run();
  EXPECT_EQ(calc.result(0), Outcome(double{kChain})) << Describe(calc.result(0));
  EXPECT_EQ(calc.result(last), Outcome(1.0));
  EXPECT_EQ(calc.result(sum), Outcome(std::u16string(u"11!")));
  EXPECT_EQ(calc.result(indirect), Outcome(14.0));
  // The results are the cells' values now.
  EXPECT_EQ(*cells.Find(0, 0, 1), CellValue(std::u16string(u"11!")));
  EXPECT_EQ(*cells.Find(0, 0, 0), CellValue(double{kChain}));
  EXPECT_EQ(calc.size(), kChain + 4u);
}

// Formulas added out of row order (bottom up, and into the middle of a
// column) are found and ordered as well as those added top down.
TEST(WorkbookCalculation, FormulasAddedInAnyOrder) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  // B1 = 1, B2 = B1 + 1, ..., B300 = B299 + 1, added from B300 up to B101,
  // then B1 to B100; A1 reads them all.
  std::vector<size_t> numbers(300);
  for (uint16_t r = 299; r >= 100; --r) numbers[r] = calc.AddFormula(0, r, 1, u"=B" + Num(r) + u"+1");
  numbers[0] = calc.AddFormula(0, 0, 1, u"=1");
  for (uint16_t r = 1; r < 100; ++r) numbers[r] = calc.AddFormula(0, r, 1, u"=B" + Num(r) + u"+1");
  const size_t sum = calc.AddFormula(0, 0, 0, u"=SUM(B1:B300)");
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 150, 1, u"=0"); }), 5);  // added out of order already
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 50, 1, u"=0"); }), 5);
  calc.Run();
  for (uint16_t r = 0; r < 300; r += 23) EXPECT_EQ(calc.result(numbers[r]), Outcome(r + 1.0)) << r;
  EXPECT_EQ(calc.result(sum), Outcome(300 * 301 / 2.0));
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 0, 5, u"=1"); }), 5);  // after Run
}

// A formula that stops to wait for a cell keeps nothing of what it read
// in the work shared between formulas: a running total over formulas to
// its right, each computed only when the total reaches it, is exact.
TEST(WorkbookCalculation, AFormulaThatWaitsSharesNothingItRead) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  constexpr uint16_t kRows = 40;
  for (uint16_t r = 0; r < kRows; ++r) calc.AddFormula(0, r, 2, u"=SUM($D$1:D" + Num(r + 1u) + u")");
  for (uint16_t r = 0; r < kRows; ++r) calc.AddFormula(0, r, 3, u"=ROW()");
  calc.Run();
  for (uint16_t r = 0; r < kRows; ++r) EXPECT_EQ(calc.result(r), Outcome((r + 1.0) * (r + 2.0) / 2)) << r;
}

TEST(WorkbookCalculation, CyclesAreErrorsNamingTheirCells) {
  test::UseSheets();
  const struct {
    std::vector<std::pair<uint16_t, std::u16string_view>> formulas;  // column of row 1, text
    std::u16string_view cycle;
  } cases[] = {
      {{{0, u"=B1+1"}, {1, u"=A1+1"}}, u"a cycle of formula cells: Sheet1!A1 -> Sheet1!B1 -> Sheet1!A1"},
      {{{0, u"=SUM(A1:A2)"}}, u"a cycle of formula cells: Sheet1!A1 -> Sheet1!A1"},
      {{{0, u"=1"}, {1, u"=SUM(A1,C1)"}, {2, u"=IF(A1,B1,0)"}},
       u"a cycle of formula cells: Sheet1!B1 -> Sheet1!C1 -> Sheet1!B1"},
  };
  for (const auto& c : cases) {
    SparseCellGrid cells;
    WorkbookCalculation calc(cells);
    for (const auto& [column, text] : c.formulas) calc.AddFormula(0, 0, column, text);
    try {
      calc.Run();
      ADD_FAILURE() << test::U8(c.cycle);
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 5);
      EXPECT_EQ(test::U8(e.description()), test::U8(c.cycle));
    }
    // The cells of the cycle have no result to read.
    EXPECT_EQ(test::ErrorOf([&] { calc.Evaluate(0, 5, 5, u"=SUM(A1:C1)"); }), 5);
  }
  // A branch not taken reads nothing: no cycle.
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  calc.AddFormula(0, 0, 0, u"=IF(FALSE,B1,1)");
  calc.AddFormula(0, 0, 1, u"=A1+1");
  calc.Run();
  EXPECT_EQ(calc.result(1), Outcome(2.0));
}

TEST(WorkbookCalculation, AFormulaThatReadsOneNotComputedIsNotComputed) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  calc.AddFormula(0, 0, 0, u"=CELL(\"type\",B9)");  // A1
  const size_t plus = calc.AddFormula(0, 1, 1, u"=A1+1");
  const size_t skip = calc.AddFormula(0, 2, 1, u"=IF(FALSE,A1,7)");
  const size_t area = calc.AddFormula(0, 3, 1, u"=COUNTA(A1:A2)");
  const size_t columns = calc.AddFormula(0, 4, 1, u"=COUNTA(A1:C1)");
  calc.Run();
  EXPECT_EQ(calc.result(0), Outcome(NotComputed{u"CELL"}));
  EXPECT_EQ(calc.result(plus), Outcome(NotComputed{u"CELL"}));
  EXPECT_EQ(calc.result(skip), Outcome(7.0));
  EXPECT_EQ(calc.result(area), Outcome(NotComputed{u"CELL"}));
  EXPECT_EQ(calc.result(columns), Outcome(NotComputed{u"CELL"}));
  EXPECT_EQ(cells.Find(0, 0, 0), nullptr);
}

TEST(WorkbookCalculation, ARunningTotalSharesItsWorkAndGivesTheSameBits) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  constexpr uint16_t kRows = 3000;
  for (uint16_t r = 1; r <= kRows; ++r) {
    cells.Set(0, r, 1, r == 2000 ? CellValue(ErrorValue{ErrorCode::NA}) : CellValue(0.1 * r + 1.0 / r));
    if (r % 7 == 0) cells.Set(0, r, 1, std::u16string(u"text"));
    calc.AddFormula(0, r, 2, u"=SUM($B$2:B" + Num(r + 1u) + u")");
    calc.AddFormula(0, r, 3, u"=AVERAGE($B$2:B" + Num(r + 1u) + u")");
  }
  calc.Run();
  // Each equals the formula evaluated alone, with nothing shared.
  for (uint16_t r = 1; r <= kRows; r += 37) {
    for (uint16_t k = 0; k < 2; ++k) {
      Formula f;
      f.formulaString((k == 0 ? u"=SUM($B$2:B" : u"=AVERAGE($B$2:B") + Num(r + 1u) + u")");
      f.row(static_cast<int16_t>(r));
      EXPECT_EQ(calc.result(2u * (r - 1u) + k), f.Evaluate(cells)) << r;
    }
  }
  EXPECT_EQ(calc.result(2u * (kRows - 1u)), Outcome(ErrorValue{ErrorCode::NA}));
}

TEST(WorkbookCalculation, BadFormulasAreRefusedAndAddNothing) {
  test::UseSheets();
  SparseCellGrid cells;
  WorkbookCalculation calc(cells);
  calc.AddFormula(0, 0, 0, u"=1");
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 1, 0, u"=1+"); }), 5);
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 0, 0, u"=2"); }), 5);   // the same cell
  EXPECT_EQ(test::ErrorOf([&] { calc.AddFormula(0, 0, 256, u"=2"); }), 5);  // no such column
  EXPECT_EQ(calc.size(), 1u);
  calc.LookupLimit(1);
  calc.AddFormula(0, 5, 5, u"=SUM(A1:A3)+B1");
  try {
    calc.Run();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_EQ(e.description(), u"Sheet1!F6: lookup limit reached");
  }
}

}  // namespace
}  // namespace brindle::full
