#include "full/eval/workbook_calculation.hpp"

#include <unordered_map>

#include "brindle/error.hpp"
#include "core/raise.hpp"
#include "eval/calculator.hpp"
#include "formula/sheet_table.hpp"
#include "full/eval/compiled.hpp"
#include "full/eval/formula_columns.hpp"
#include "full/eval/interpreter.hpp"
#include "reference/cell_name.hpp"

namespace brindle::full {
namespace {

struct FormulaCell {
  int16_t sheet;
  uint16_t row, column;
  Expr expr;
  Outcome result = 0.0;
  enum class Status : uint8_t { Waiting, Active, Done } status = Status::Waiting;
  uint32_t frame = 0;
};

std::u16string CellLabel(const FormulaCell& f) {
  const SheetNameTable& table = ThreadSheetTable();
  std::u16string label;
  const int64_t index = int64_t{f.sheet} - table.lower_bound;
  if (table.assigned && index >= 0 && static_cast<size_t>(index) < table.names.size())
    label = table.names[static_cast<size_t>(index)] + u"!";
  char16_t letters[kMaxCellName];
  label.append(letters, ColumnLetters(static_cast<int16_t>(f.column), letters));
  for (char ch : std::to_string(uint32_t{f.row} + 1)) label += static_cast<char16_t>(ch);
  return label;
}

}  // namespace

// A formula that reads a cell (or an area holding a cell) whose formula has
// no result yet is stopped: the cells note the formulas it needs, answer
// Empty from then on, and the interpreter ends early; its value is thrown
// away and it runs again once they are computed. One that reads a cell
// whose formula is not computed is stopped the same way, and is not
// computed either.
struct WorkbookCalculation::State : public CellGrid {
  SparseCellGrid* cells;
  NamesObject* names;
  std::optional<double> now;
  uint64_t lookup_limit = UINT64_MAX;
  std::vector<FormulaCell> formulas;
  FormulaColumns columns;
  std::unordered_map<int16_t, std::unique_ptr<CompiledNames>> compiled_names;
  Session session;
  bool ran = false;
  bool stopped = false;          // the evaluation running read a cell without a result
  std::vector<uint32_t> needs;   // the formulas it needs
  const NotComputed* not_computed = nullptr;  // or the outcome of a cell it read

  // One frame per formula being computed, each with the formulas its last
  // run needed: need_stack[begin, end), `next` the first not yet computed.
  struct Frame {
    uint32_t id;
    uint32_t begin, next, end;
  };
  std::vector<Frame> stack;
  std::vector<uint32_t> need_stack;

  bool Done(uint32_t id) const noexcept { return formulas[id].status == FormulaCell::Status::Done; }

  // Stops the evaluation: it read a cell whose formula is not computed, and
  // is not computed either.
  void NotComputedAt(const FormulaColumns::Column& c, uint16_t row) {
    not_computed = &std::get<NotComputed>(formulas[FormulaColumns::At(c, row)].result);
    stopped = true;
  }

  // Notes the formulas without a result in rows first..last of the column;
  // false when there are some (the evaluation stops).
  bool Ready(FormulaColumns::Column& c, uint16_t first, uint16_t last) {
    const size_t before = needs.size();
    FormulaColumns::ForEachWaiting(c, first, last, [&](uint32_t id) { needs.push_back(id); });
    return needs.size() == before;
  }

  const CellValue* Find(int16_t sheet, uint16_t row, uint16_t column) override {
    if (stopped) return nullptr;
    if (FormulaColumns::Column* c = columns.Of(sheet, column)) {
      const uint32_t id = FormulaColumns::At(*c, row);
      if (id != FormulaColumns::kNone) {
        if (!Done(id)) {
          needs.push_back(id);
          stopped = true;
          return nullptr;
        }
        if (std::holds_alternative<NotComputed>(formulas[id].result)) {
          not_computed = &std::get<NotComputed>(formulas[id].result);
          stopped = true;
          return nullptr;
        }
      }
    }
    return cells->Find(sheet, row, column);
  }

  void Walk(const CellArea& area, CellVisitor& visitor) override {
    if (stopped) return;
    for (uint32_t col = area.first_column; col <= area.last_column && col < 256; ++col) {
      FormulaColumns::Column* c = columns.Of(area.sheet, static_cast<uint16_t>(col));
      if (c == nullptr) continue;
      Ready(*c, area.first_row, area.last_row);
      const auto nc = c->not_computed.lower_bound(area.first_row);
      if (needs.empty() && nc != c->not_computed.end() && *nc <= area.last_row) return NotComputedAt(*c, *nc);
    }
    if (!needs.empty()) {
      stopped = true;
      return;
    }
    cells->Walk(area, visitor);
  }

  bool Column(int16_t sheet, uint16_t column, uint16_t first_row, uint16_t last_row, ColumnCells& out) override {
    if (stopped) {
      out = {};
      return true;
    }
    if (FormulaColumns::Column* c = columns.Of(sheet, column)) {
      if (!Ready(*c, first_row, last_row)) {
        stopped = true;
        out = {};
        return true;
      }
      const auto nc = c->not_computed.lower_bound(first_row);
      if (nc != c->not_computed.end() && *nc <= last_row) {
        NotComputedAt(*c, *nc);
        out = {};
        return true;
      }
    }
    return cells->Column(sheet, column, first_row, last_row, out);
  }

  // The formula's outcome into `out`; false when it stopped to wait,
  // `needs` naming the formulas to compute first.
  bool Evaluate(FormulaCell& f, Outcome& out) {
    auto& compiled = compiled_names[f.sheet];
    if (!compiled) compiled = std::make_unique<CompiledNames>(names, f.sheet);
    EvalOptions options;
    options.cells = this;
    options.position = {f.sheet, f.row, f.column};
    options.names = compiled.get();
    options.now = now;
    options.lookup_limit = lookup_limit;
    options.session = &session;
    options.stopped = &stopped;
    stopped = false;
    needs.clear();
    not_computed = nullptr;
    Interpreter interpreter(options);
    try {
      out = interpreter.Run(f.expr);
    } catch (const LookupLimitReached&) {
      // Cells read after the stop count too: only a run that went on to the
      // end reached the limit.
      if (!stopped)
        throw Error(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange), CellLabel(f) + u": lookup limit reached");
    }
    if (!needs.empty()) return false;
    if (not_computed != nullptr) out = *not_computed;
    return true;
  }

  void Finish(uint32_t id, Outcome result) {
    FormulaCell& f = formulas[id];
    f.status = FormulaCell::Status::Done;
    columns.Finished(id);
    switch (result.index()) {
      case 0: cells->Set(f.sheet, f.row, f.column, std::get<double>(result)); break;
      case 1: cells->Set(f.sheet, f.row, f.column, std::get<bool>(result)); break;
      case 2: cells->Set(f.sheet, f.row, f.column, std::get<std::u16string>(result)); break;
      case 3: cells->Set(f.sheet, f.row, f.column, std::get<ErrorValue>(result)); break;
      default: columns.Of(f.sheet, f.column)->not_computed.insert(f.row); break;
    }
    f.result = std::move(result);
  }

  [[noreturn]] void ReportCycle(uint32_t from, uint32_t closing) {
    std::u16string chain = u"a cycle of formula cells: ";
    for (size_t i = from; i < stack.size(); ++i) chain.append(CellLabel(formulas[stack[i].id])).append(u" -> ");
    chain.append(CellLabel(formulas[closing]));
    throw Error(static_cast<int32_t>(ErrorNumber::InvalidArgument), chain);
  }

  void Push(uint32_t id) {
    formulas[id].status = FormulaCell::Status::Active;
    formulas[id].frame = static_cast<uint32_t>(stack.size());
    const auto at = static_cast<uint32_t>(need_stack.size());
    stack.push_back({id, at, at, at});
  }

  void Compute(uint32_t root) {
    stack.clear();
    need_stack.clear();
    Push(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.end) {
        const uint32_t need = need_stack[top.next++];
        const FormulaCell& n = formulas[need];
        if (n.status == FormulaCell::Status::Done) continue;
        if (n.status == FormulaCell::Status::Active) ReportCycle(n.frame, need);
        Push(need);
        continue;
      }
      need_stack.resize(top.begin);
      Outcome result;
      if (!Evaluate(formulas[top.id], result)) {
        need_stack.insert(need_stack.end(), needs.begin(), needs.end());
        top.next = top.begin;
        top.end = static_cast<uint32_t>(need_stack.size());
        continue;
      }
      Finish(top.id, std::move(result));
      stack.pop_back();
    }
  }
};

WorkbookCalculation::WorkbookCalculation(SparseCellGrid& cells, NamesObject* names)
    : state_(std::make_unique<State>()) {
  state_->cells = &cells;
  state_->names = names;
}

WorkbookCalculation::~WorkbookCalculation() = default;

void WorkbookCalculation::Now(std::optional<double> serial) noexcept { state_->now = serial; }
void WorkbookCalculation::LookupLimit(uint64_t limit) noexcept { state_->lookup_limit = limit; }

size_t WorkbookCalculation::AddFormula(int16_t sheet, uint16_t row, uint16_t column, std::u16string_view text) {
  Check(sheet, row, column);
  return AddFormula(sheet, row, column, CompileTree(text, state_->names, sheet));
}

void WorkbookCalculation::Check(int16_t sheet, uint16_t row, uint16_t column) const {
  if (sheet < 0 || column > 255 || state_->ran) Raise(ErrorNumber::InvalidArgument);
  const FormulaColumns::Column* existing = state_->columns.Of(sheet, column);
  if (existing != nullptr && FormulaColumns::At(*existing, row) != FormulaColumns::kNone)
    Raise(ErrorNumber::InvalidArgument);
}

size_t WorkbookCalculation::AddFormula(int16_t sheet, uint16_t row, uint16_t column, Expr expr) {
  Check(sheet, row, column);
  const auto id = static_cast<uint32_t>(state_->formulas.size());
  FormulaCell& f = state_->formulas.emplace_back();
  f.sheet = sheet;
  f.row = row;
  f.column = column;
  f.expr = std::move(expr);
  state_->columns.Add(sheet, row, column, id);
  // A place for the result, so that writing it moves no other cell.
  state_->cells->Set(sheet, row, column, OtherValue{});
  return id;
}

void WorkbookCalculation::Run() {
  if (state_->ran) Raise(ErrorNumber::InvalidArgument);
  state_->ran = true;
  state_->columns.Seal();
  for (const uint32_t id : state_->columns.Order())
    if (!state_->Done(id)) state_->Compute(id);
  for (const FormulaCell& formula : state_->formulas)
    if (std::holds_alternative<NotComputed>(formula.result))
      state_->cells->Set(formula.sheet, formula.row, formula.column, CellValue());
}

Outcome WorkbookCalculation::Evaluate(int16_t sheet, uint16_t row, uint16_t column, std::u16string_view text) {
  if (!state_->ran) Raise(ErrorNumber::InvalidArgument);
  FormulaCell f;
  f.sheet = sheet;
  f.row = row;
  f.column = column;
  f.expr = CompileTree(text, state_->names, sheet);
  Outcome out;
  // Only after a failed Run can it read a formula without a result.
  if (!state_->Evaluate(f, out)) Raise(ErrorNumber::InvalidArgument);
  return out;
}

size_t WorkbookCalculation::size() const noexcept { return state_->formulas.size(); }

const Outcome& WorkbookCalculation::result(size_t formula) const { return state_->formulas.at(formula).result; }

}  // namespace brindle::full
