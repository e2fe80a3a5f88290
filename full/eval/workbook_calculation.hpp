// Every full-language formula of a workbook computed over its cells by
// position, each after the cells it reads: a formula that reads a cell (or
// an area holding a cell) whose formula has no result yet stops, those
// cells are computed first, and the formula runs again. A cycle of formula cells
// is an error naming them. Formulas are taken column by column, top to
// bottom, so that the usual fills down a column seldom wait; the work of
// areas read again and again (a running total) is shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "brindle/host.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/value.hpp"
#include "full/eval/expr.hpp"

namespace brindle::full {

class WorkbookCalculation {
 public:
  // `cells` holds the values of the cells that are not formulas; each
  // formula's result is written into it (a text, number, Boolean or error
  // value; the cell of a formula that is not computed is left empty). After
  // a failed Run it holds the results computed so far.
  // `names` (may be null) gives the defined names and their definitions.
  // Sheets are named by the thread's sheet-name table.
  explicit WorkbookCalculation(SparseCellGrid& cells, NamesObject* names = nullptr);
  WorkbookCalculation(const WorkbookCalculation&) = delete;
  WorkbookCalculation& operator=(const WorkbookCalculation&) = delete;
  ~WorkbookCalculation();

  // The clock of TODAY and NOW (see Formula::Now) and the cells one formula
  // may read (see Formula::LookupLimit).
  void Now(std::optional<double> serial) noexcept;
  void LookupLimit(uint64_t limit) noexcept;

  // A formula cell, compiled now: a fault of the text raises error 5 (the
  // compiler's message) and adds nothing. Gives the formula's number, from 0
  // in the order added. A cell given twice, or a formula added after Run, is
  // error 5.
  size_t AddFormula(int16_t sheet, uint16_t row, uint16_t column, std::u16string_view text);
  // The same with the tree compiled already (from the same text, names and
  // sheet), as the workbook writer has it.
  size_t AddFormula(int16_t sheet, uint16_t row, uint16_t column, Expr expr);

  // Computes every formula. A cycle raises error 5, "a cycle of formula
  // cells: Sheet1!A1 -> Sheet1!B1 -> Sheet1!A1"; the lookup limit error 9
  // naming the cell ("Sheet1!A1: lookup limit reached"). Run once.
  void Run();

  // After Run: the value of another formula standing at (sheet, row,
  // column), over the computed cells; reading a cell whose formula is not
  // computed makes it not computed too. Faults of the text raise error 5,
  // and so does reading a formula left without a result by a failed Run.
  Outcome Evaluate(int16_t sheet, uint16_t row, uint16_t column, std::u16string_view text);

  size_t size() const noexcept;
  // A formula's outcome after Run: its value, or the function it calls
  // that is not computed (also given to the formulas that read it).
  const Outcome& result(size_t formula) const;

 private:
  void Check(int16_t sheet, uint16_t row, uint16_t column) const;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindle::full
