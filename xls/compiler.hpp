// The steps of Book::Compile: defined names, then every formula cell in the
// language it was written in, then the values, each cached in its record.
// Formulas of the full language are computed before those of the default
// language, which then read their results; a full-language formula reads a
// default-language formula cell as empty.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "xls/book.hpp"
#include "xls/book_cells.hpp"
#include "full/compile/program.hpp"
#include "xls/compile.hpp"
#include "xls/full_book.hpp"

namespace brindle::xls {

std::vector<std::u16string> SheetNames(const Book& book);
// A Formula with the cell's text, place, format and flags, in the default
// language.
void PrepareFormula(Formula& f, const Book& book, uint16_t sheet, uint32_t row, const StoredCell& cell,
                    const std::shared_ptr<ExternSheetTable>& extern_sheets);

class Compiler {
 public:
  explicit Compiler(const Book& book);
  std::unique_ptr<CompiledBook> Run();

 private:
  // A formula cell in the order of the sheets, rows and columns.
  struct Placed {
    uint16_t sheet;
    uint32_t row;
    const StoredCell* cell;
    FormulaCell* spec = nullptr;  // the default language's evaluation cell
  };

  void CompileNames();
  void CompileFormula(const Placed& p);
  void CompileSpec(Placed p, CompiledFormula& out);
  void CompileFull(const Placed& p, CompiledFormula& out);
  // A formula that did not compile: written as its text with keep_going.
  void NotCompiled(const Placed& p, CompiledFormula& out, const std::string& message);
  void ComputeFull();
  void ComputeSpec();
  void Cache(const Placed& p, CompiledFormula& out);
  std::string Where(const Placed& p) const;
  void Tick();

  const Book& book_;
  std::unique_ptr<CompiledBook> compiled_;
  BookCells cells_;
  Evaluator evaluator_;
  std::deque<ValueCell> values_;  // what default-language formulas read for other formula cells
  std::vector<Placed> spec_, full_;
  full::Program program_;  // of the formula being compiled
  FullTrees trees_;
  const char* phase_ = "compiling";
  size_t done_ = 0, total_ = 0;
};

}  // namespace brindle::xls
