// A book's cells and formulas for the full language: its values in a
// SparseCellGrid, its formulas in a WorkbookCalculation over that grid.
#pragma once

#include <memory>
#include <vector>

#include "brindle/host_objects.hpp"
#include "full/eval/workbook_calculation.hpp"
#include "xls/book.hpp"
#include "xls/compile.hpp"

namespace brindle::xls {

struct FullBook {
  SparseCellGrid cells;
  std::unique_ptr<full::WorkbookCalculation> calculation;
  // The calculation's number of each of the book's formulas (by FormulaEntry).
  std::vector<size_t> formula_numbers;
};

// The trees of the full-language formulas that the workbook writer compiled
// with their records, so that none is compiled twice.
struct FullTrees {
  std::vector<full::Expr> trees;
  std::vector<uint32_t> of_formula;  // by formula index: into trees, or kNoTree
  static constexpr uint32_t kNoTree = UINT32_MAX;
};

// Every cell of the book; a formula that does not compile is error 5 naming
// its place and the fault. The thread's sheet-name table must name the
// book's sheets while the calculation runs. With `compiled` (the workbook
// writer's), only the formulas written in the full language are computed,
// those written as their text (keep_going) are texts, and formulas of the
// default language are left out; without it every formula is computed in
// the full language. The formulas that `trees` holds are taken from it (and
// moved out), the others compiled from their text.
std::unique_ptr<FullBook> PrepareFullBook(const Book& book, NamesObject* names = nullptr,
                                          const CompiledBook* compiled = nullptr, FullTrees* trees = nullptr);

}  // namespace brindle::xls
