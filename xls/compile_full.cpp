// The full language's part of Book::Compile: NAME records, FORMULA records
// and the values of the formulas.
#include "brindle/text.hpp"
#include "core/raise.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/record.hpp"
#include "full/eval/build.hpp"
#include "xls/full_book.hpp"
#include "xls/compiler.hpp"
#include "xls/misuse.hpp"
#include "xls/names.hpp"

namespace brindle::xls {

void Compiler::CompileNames() {
  const auto& sheets = compiled_->extern_sheets->sheet_names();
  for (const DefinedName& n : book_.names()) {
    std::optional<uint16_t> sheet;
    if (n.sheet)
      for (uint16_t s = 0; s < sheets.size(); ++s)
        if (sheets[s] == *n.sheet) sheet = s;
    CompiledName out{static_cast<uint16_t>(sheet ? *sheet + 1 : 0), n.name, {}, 0};
    try {
      NameTokens tokens = CompileNameDefinition(n.refers_to, sheet, sheets, compiled_->name_table.get(),
                                                compiled_->extern_sheets.get());
      out.rgce = std::move(tokens.rgce);
      out.cce = tokens.cce;
    } catch (const Error& e) {
      const std::string which = n.sheet ? ToUtf8(*n.sheet) + "!" + ToUtf8(n.name) : ToUtf8(n.name);
      Misuse("the name " + which + " = " + ToUtf8(n.refers_to) + ": " + e.what());
    }
    compiled_->names.push_back(std::move(out));
  }
}

void Compiler::CompileFull(const Placed& p, CompiledFormula& out) {
  const std::u16string& text = book_.formulas()[p.cell->index()].text;
  const uint16_t flags = kFormulaFlags | (book_.styles().FillAligned(p.cell->xf) ? kFormulaFillFlag : 0);
  const full::RecordHead head{static_cast<uint16_t>(p.row), p.cell->column, p.cell->xf, 0, flags};
  try {
    OutOfMemoryAsError([&] {
      full::Compile(text, {compiled_->name_table.get(), static_cast<int16_t>(p.sheet), {}}, program_);
      out.record = full::FormulaRecord(program_, head, compiled_->extern_sheets.get(), text);
    });
  } catch (const Error& e) {
    return NotCompiled(p, out, Where(p) + ": " + e.what());
  }
  // The same program is what the calculation runs.
  try {
    trees_.trees.push_back(full::BuildExpr(program_));
  } catch (const Error& e) {
    Misuse(book_.Place(book_.sheets()[p.sheet], p.row, p.cell->column) + ": " + e.what());
  }
  if (trees_.of_formula.empty()) trees_.of_formula.assign(book_.formulas().size(), FullTrees::kNoTree);
  trees_.of_formula[p.cell->index()] = static_cast<uint32_t>(trees_.trees.size() - 1);
  // Until it is computed, default-language formulas read it as no cell.
  cells_.SetFormulaCell(p.cell->index(), nullptr);
  full_.push_back(p);
}

void Compiler::ComputeFull() {
  if (full_.empty()) return;
  const std::unique_ptr<FullBook> book = PrepareFullBook(book_, compiled_->name_table.get(), compiled_.get(), &trees_);
  trees_ = {};
  book->calculation->Now(book_.options.now);
  book->calculation->LookupLimit(book_.options.lookup_limit);
  try {
    book->calculation->Run();
  } catch (const Error& e) {
    if (e.number() != static_cast<int32_t>(ErrorNumber::InvalidArgument)) throw;
    Misuse(e.what());  // a cycle, named
  }
  for (const Placed& p : full_) {
    CompiledFormula& out = compiled_->formulas[p.cell->index()];
    out.outcome = book->calculation->result(book->formula_numbers[p.cell->index()]);
    Cache(p, out);
  }
}

}  // namespace brindle::xls
