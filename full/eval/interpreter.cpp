#include "full/eval/interpreter.hpp"

#include <chrono>
#include <cmath>
#include <ctime>

#include "eval/calculator.hpp"
#include "full/eval/convert.hpp"
#include "full/eval/dates.hpp"
#include "full/eval/operators.hpp"

namespace brindle::full {
namespace {

// The largest block a reference is made into; a larger one is #NUM!.
constexpr uint64_t kMaxArrayCells = uint64_t{1} << 22;
// Names defined through names, at most this deep (#NAME? past it).
constexpr int kMaxNameDepth = 32;

class VisitorOf : public CellVisitor {
 public:
  VisitorOf(Interpreter& in, Interpreter::CellFn fn, void* ctx, bool counted)
      : in_(in), fn_(fn), ctx_(ctx), counted_(counted) {}
  bool Visit(uint16_t row, uint16_t column, const CellValue& value) override {
    if (!counted_) in_.CountLookups(1);
    return fn_(ctx_, row, column, FromCell(&value));
  }

 private:
  Interpreter& in_;
  Interpreter::CellFn fn_;
  void* ctx_;
  bool counted_;  // every cell of the walk counted before it began
};

}  // namespace

size_t Session::Hash::operator()(const Key& k) const noexcept {
  uint64_t h = static_cast<uint16_t>(k.sheet);
  h = h * 0x10001 + k.first_row;
  h = h * 0x10001 + k.first_column;
  h = h * 0x10001 + k.last_column;
  h = h * 31 + k.scan;
  return static_cast<size_t>(h * 0x9E3779B97F4A7C15ull);
}

Session::Entry* Session::Find(const Key& key) {
  const auto it = totals_.find(key);
  return it == totals_.end() ? nullptr : &it->second;
}

Session::Entry& Session::Insert(const Key& key, const Entry& entry) { return totals_[key] = entry; }

void Interpreter::LimitReached() { throw LookupLimitReached{}; }

Value Interpreter::ReadCell(int16_t sheet, uint16_t row, uint16_t column) {
  if (stopped()) return Value();
  CountLookups(1);
  if (options_.cells == nullptr) return Value();
  return FromCell(options_.cells->Find(sheet, row, column));
}

void Interpreter::WalkCells(const Area& area, CellFn fn, void* ctx) {
  if (options_.cells == nullptr || stopped()) return;
  CellGrid::ColumnCells run;
  if (ColumnRun(area, run)) {
    for (size_t i = 0; i < run.count; ++i)
      if (!IsEmpty(run.values[i]) && !fn(ctx, run.rows[i], area.first_column, FromCell(&run.values[i]))) return;
    return;
  }
  // A grid over keys looks up every cell of the area: each counts.
  const bool every_cell = options_.cells->WalksEveryCell();
  if (every_cell)
    CountLookups(uint64_t{area.rows()} * area.columns() * static_cast<uint64_t>(area.last_sheet - area.first_sheet + 1));
  VisitorOf visitor(*this, fn, ctx, every_cell);
  for (int32_t sheet = area.first_sheet; sheet <= area.last_sheet; ++sheet) {
    const auto s = static_cast<int16_t>(sheet);
    // One column of a sheet from the grid's arrays where it keeps them: the
    // same cells in the same order as the walk, each counted as it visits.
    if (!every_cell && area.first_column == area.last_column &&
        options_.cells->Column(s, area.first_column, area.first_row, area.last_row, run)) {
      // (A visit that answers false ends this sheet's walk, as Walk does.)
      for (size_t i = 0; i < run.count; ++i) {
        if (IsEmpty(run.values[i])) continue;
        CountLookups(1);
        if (!fn(ctx, run.rows[i], area.first_column, FromCell(&run.values[i]))) break;
      }
      continue;
    }
    options_.cells->Walk({s, area.first_row, area.first_column, area.last_row, area.last_column}, visitor);
  }
}

bool Interpreter::ColumnRun(const Area& area, CellGrid::ColumnCells& out) {
  if (area.first_column != area.last_column || area.first_sheet != area.last_sheet) return false;
  if (options_.cells == nullptr || stopped()) {
    out = {};
    return true;
  }
  if (!options_.cells->Column(area.first_sheet, area.first_column, area.first_row, area.last_row, out)) return false;
  CountLookups(out.count);
  return true;
}

Value Interpreter::Dereference(const Value& v) {
  if (v.kind == Kind::Areas) return Value::Error(ErrorCode::Value);
  if (v.kind != Kind::Reference) return v;
  const Area& a = v.area;
  if (a.first_sheet != a.last_sheet) return Value::Error(ErrorCode::Value);
  const CellPosition& at = options_.position;
  uint16_t row = a.first_row, column = a.first_column;
  if (!a.single_cell()) {
    if (a.first_column == a.last_column && at.row >= a.first_row && at.row <= a.last_row) {
      row = at.row;
    } else if (a.first_row == a.last_row && at.column >= a.first_column && at.column <= a.last_column) {
      column = at.column;
    } else {
      return Value::Error(ErrorCode::Value);
    }
  }
  return ReadCell(a.first_sheet, row, column);
}

Value Interpreter::ToArray(const Value& v) {
  if (v.kind == Kind::Areas) return Value::Error(ErrorCode::Value);
  if (v.kind != Kind::Reference) return v;
  const Area& a = v.area;
  if (a.first_sheet != a.last_sheet) return Value::Error(ErrorCode::Value);
  if (uint64_t{a.rows()} * a.columns() > kMaxArrayCells) return Value::Error(ErrorCode::Num);
  ArrayData& out = scratch_.MakeArray(a.rows(), a.columns());
  struct Fill {
    ArrayData* out;
    const Area* area;
  } fill{&out, &a};
  WalkCells(
      a,
      [](void* ctx, uint16_t r, uint16_t c, const Value& value) {
        auto* f = static_cast<Fill*>(ctx);
        f->out->cells[size_t{uint32_t{r} - f->area->first_row} * f->out->columns + (c - f->area->first_column)] =
            value;
        return true;
      },
      &fill);
  return Value::Array(&out);
}

Value Interpreter::InClass(const Value& v, ArgClass cls) {
  switch (cls) {
    case ArgClass::Value: return v.is_reference() ? Dereference(v) : v;
    default: return v;
  }
}

Value Interpreter::EvalReference(const ExprNode& n) {
  int16_t first = options_.position.sheet, last = first;
  if (n.sheets.first >= 0) {
    first = Calculator::SheetIndex(expr_->sheet_names[static_cast<size_t>(n.sheets.first)]);
    last = n.sheets.last >= 0 ? Calculator::SheetIndex(expr_->sheet_names[static_cast<size_t>(n.sheets.last)]) : first;
    if (first < 0 || last < 0) return Value::Error(ErrorCode::Ref);
    if (first > last) std::swap(first, last);
  }
  return Value::Reference({first, last, n.first_row, n.last_row, n.first_column, n.last_column});
}

Value Interpreter::EvalName(const ExprNode& n) {
  const Expr* definition = options_.names ? options_.names->Definition(n.name_index) : nullptr;
  if (definition == nullptr || name_depth_ >= kMaxNameDepth) return Value::Error(ErrorCode::Name);
  const Expr* saved = expr_;
  ++name_depth_;
  expr_ = definition;
  Value v;
  try {
    // The definition's own value, a reference kept: the name's use decides.
    v = EvalNodeAsIs(definition->root);
  } catch (...) {
    expr_ = saved;
    --name_depth_;
    throw;
  }
  expr_ = saved;
  --name_depth_;
  return v;
}

Value Interpreter::EvalCall(uint32_t index, const ExprNode& n) {
  if (n.function->compute == nullptr) {
    not_computed_ = n.function;
    return Value::Error(ErrorCode::NA);
  }
  Call call(*this, index);
  n.function->compute(call);
  return call.result();
}

Value Interpreter::EvalNode(uint32_t index) {
  return InClass(EvalNodeAsIs(index), expr_->nodes[index].cls);
}

Value Interpreter::EvalNodeAsIs(uint32_t index) {
  if (stopped()) return Value::Error(ErrorCode::NA);
  const ExprNode& n = expr_->nodes[index];
  Value v;
  switch (n.kind) {
    case ExprKind::Constant: v = n.constant; break;
    case ExprKind::Reference: v = EvalReference(n); break;
    case ExprKind::Name: v = EvalName(n); break;
    case ExprKind::Unary: v = ApplyUnary(n.op, EvalNode(expr_->child_index(n, 0)), *this); break;
    case ExprKind::Binary: {
      const Value a = EvalNode(expr_->child_index(n, 0));
      const Value b = EvalNode(expr_->child_index(n, 1));
      if (n.op == ':' || n.op == ' ' || n.op == ',') {
        v = ApplyReferenceOperator(n.op, a, b, *this);
        break;
      }
      v = ApplyBinary(n.op, a, b, *this);
      // The formula's last "+" or "-": a result within rounding of zero is 0.
      if (index == expr_->root && expr_->ends_with_add_or_sub && v.kind == Kind::Number && v.number != 0.0 &&
          a.kind == Kind::Number && b.kind == Kind::Number &&
          std::fabs(v.number) <= std::max(std::fabs(a.number), std::fabs(b.number)) * 0x1p-49)
        v = Value::Number(0.0);
      break;
    }
    case ExprKind::Call: v = EvalCall(index, n); break;
  }
  return v;
}

Value Interpreter::Finish(Value v) {
  v = InClass(v, ArgClass::Value);
  if (v.kind == Kind::Array) v = v.array->cells.empty() ? Value::Error(ErrorCode::Value) : v.array->cells[0];
  if (v.kind == Kind::Empty || v.kind == Kind::Missing) return Value::Number(0.0);
  return v;
}

Value Interpreter::Evaluate(const Expr& expr) {
  expr_ = &expr;
  scratch_.Clear();
  return Finish(EvalNode(expr.root));
}

Outcome Interpreter::Run(const Expr& expr) {
  not_computed_ = nullptr;
  const Value v = Evaluate(expr);
  if (not_computed_ != nullptr) return NotComputed{std::u16string(not_computed_->name.begin(), not_computed_->name.end())};
  switch (v.kind) {
    case Kind::Number: return v.number;
    case Kind::Boolean: return v.boolean;
    case Kind::Text: return std::u16string(v.text_view());
    case Kind::Error: return ErrorValue{v.error};
    default: return 0.0;
  }
}

double Interpreter::Now() {
  if (now_) return *now_;
  if (options_.now) {
    now_ = *options_.now;
  } else {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    const double day = SerialOfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0.0);
    now_ = day + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
  }
  return *now_;
}

int32_t Interpreter::CurrentYear() {
  const auto d = DateOfSerial(Now());
  return d ? d->year : 1900;
}

double Interpreter::Random() {
  if (!random_) {
    uint64_t seed = options_.random_seed;
    if (seed == 0) seed = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    random_.emplace(seed);
  }
  return std::uniform_real_distribution<double>(0.0, 1.0)(*random_);
}

}  // namespace brindle::full
