// Call: the arguments and result of one built-in function call.
#include <cmath>

#include "eval/calculator.hpp"
#include "full/eval/convert.hpp"
#include "full/eval/interpreter.hpp"

namespace brindle::full {
namespace {

const Value kMissing = Value::Missing();

}  // namespace

Call::Call(Interpreter& interpreter, uint32_t node) noexcept
    : in_(interpreter),
      node_(interpreter.expr().nodes[node]),
      function_(node_.function),
      count_(node_.child_count) {}

const Value& Call::Arg(size_t i) {
  if (i >= count_) return kMissing;
  if (i < kInline) {
    if (!inline_done_[i]) {
      inline_args_[i] = in_.EvalNode(in_.expr().child_index(node_, i));
      inline_done_[i] = true;
    }
    return inline_args_[i];
  }
  if (more_args_.empty()) {
    more_args_.resize(count_ - kInline);
    more_done_.resize(count_ - kInline);
  }
  const size_t k = i - kInline;
  if (!more_done_[k]) {
    more_args_[k] = in_.EvalNode(in_.expr().child_index(node_, i));
    more_done_[k] = true;
  }
  return more_args_[k];
}

Value Call::Scalar(size_t i) {
  const Value& v = Arg(i);
  if (v.is_reference()) return in_.Dereference(v);
  if (v.kind == Kind::Array) return v.array->cells.empty() ? Value::Error(ErrorCode::Value) : v.array->cells[0];
  return v;
}

bool Call::Failed(const Value& v) noexcept {
  if (!v.is_error()) return false;
  result_ = v;
  return true;
}

bool Call::GetNumber(size_t i, double& out) {
  const Value s = Scalar(i);
  const Value v = s.kind == Kind::Number ? s : ToNumber(s, s.kind == Kind::Text ? in_.CurrentYear() : 0);
  if (Failed(v)) return false;
  out = v.number;
  return true;
}

bool Call::GetNumber(size_t i, double& out, double if_missing) {
  if (IsMissing(i)) {
    out = if_missing;
    return true;
  }
  return GetNumber(i, out);
}

bool Call::GetInteger(size_t i, int64_t& out) {
  double d;
  if (!GetNumber(i, d)) return false;
  d = std::trunc(d);
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
    result_ = Value::Error(ErrorCode::Value);
    return false;
  }
  out = static_cast<int64_t>(d);
  return true;
}

bool Call::GetInteger(size_t i, int64_t& out, int64_t if_missing) {
  if (IsMissing(i)) {
    out = if_missing;
    return true;
  }
  return GetInteger(i, out);
}

bool Call::GetText(size_t i, std::u16string_view& out) {
  const Value v = ToText(Scalar(i), in_.scratch());
  if (Failed(v)) return false;
  out = v.text_view();
  return true;
}

bool Call::GetBoolean(size_t i, bool& out) {
  const Value v = ToBoolean(Scalar(i));
  if (Failed(v)) return false;
  out = v.boolean;
  return true;
}

bool Call::GetBoolean(size_t i, bool& out, bool if_missing) {
  if (IsMissing(i)) {
    out = if_missing;
    return true;
  }
  return GetBoolean(i, out);
}

bool Call::GetArea(size_t i, Area& out) {
  const Value& v = Arg(i);
  if (v.kind == Kind::Reference) {
    out = v.area;
    return true;
  }
  if (!Failed(v)) result_ = Value::Error(ErrorCode::Value);
  return false;
}

bool Call::GetMatrix(size_t i, Matrix& out) {
  Value v = Arg(i);
  if (v.is_reference()) v = in_.ToArray(v);
  if (Failed(v)) return false;
  if (v.kind != Kind::Array) {
    ArrayData& one = in_.scratch().MakeArray(1, 1);
    one.cells[0] = v.kind == Kind::Missing ? Value() : v;
    v = Value::Array(&one);
  }
  out = {v.array->rows, v.array->columns, v.array->cells.data()};
  return true;
}

bool Call::ScanNumbers(NumberScan scan, size_t first, size_t last, NumberFn fn, void* ctx) {
  const bool aggregate = scan == NumberScan::Aggregate;
  // A direct text that reads as no number is #VALUE!, unless an error value
  // comes later: that error is the result.
  bool bad_text = false;
  for (size_t i = first; i < last && i < count_; ++i) {
    const Value& v = Arg(i);
    switch (v.kind) {
      case Kind::Number: fn(ctx, v.number); break;
      case Kind::Boolean: fn(ctx, v.boolean ? 1.0 : 0.0); break;
      case Kind::Missing: fn(ctx, 0.0); break;
      case Kind::Empty: break;
      case Kind::Error:
        if (aggregate) return !Failed(v);
        break;
      case Kind::Text: {
        const auto n = ParseNumber(v.text_view(), in_.CurrentYear());
        if (n) fn(ctx, *n);
        else bad_text = bad_text || aggregate;
        break;
      }
      case Kind::Array:
        for (const Value& e : v.array->cells) {
          if (e.kind == Kind::Number) fn(ctx, e.number);
          else if (aggregate && e.is_error()) return !Failed(e);
        }
        break;
      case Kind::Reference:
      case Kind::Areas: {
        struct State {
          NumberFn fn;
          void* ctx;
          bool aggregate;
          Value error;
        } state{fn, ctx, aggregate, Value()};
        const auto visit = [](void* p, uint16_t, uint16_t, const Value& cell) {
          auto* s = static_cast<State*>(p);
          if (cell.kind == Kind::Number) {
            s->fn(s->ctx, cell.number);
          } else if (s->aggregate && cell.is_error()) {
            s->error = cell;
            return false;
          }
          return true;
        };
        const Area* list = v.kind == Kind::Reference ? &v.area : v.areas.list;
        const uint32_t n = v.kind == Kind::Reference ? 1 : v.areas.count;
        for (uint32_t k = 0; k < n && !state.error.is_error(); ++k) in_.WalkCells(list[k], visit, &state);
        if (Failed(state.error)) return false;
        break;
      }
    }
  }
  if (bad_text) {
    result_ = Value::Error(ErrorCode::Value);
    return false;
  }
  return true;
}

namespace {

void Add(Totals& t, double d) noexcept {
  if (t.count == 0.0) {
    t.min = t.max = d;
  } else {
    t.min = std::min(t.min, d);
    t.max = std::max(t.max, d);
  }
  t.sum += d;
  t.count += 1.0;
}

void Merge(Totals& into, const Totals& part) noexcept {
  if (part.count == 0.0) return;
  if (into.count == 0.0) {
    into.min = part.min;
    into.max = part.max;
  } else {
    into.min = std::min(into.min, part.min);
    into.max = std::max(into.max, part.max);
  }
  into.sum += part.sum;
  into.count += part.count;
}

// The totals of rows first..last of an area's columns, added on to `t`;
// false with `error` at the first error value when `stop_at_errors`.
struct AreaScan {
  Totals* totals;
  bool stop_at_errors;
  Value error;
};

bool ScanCell(void* p, uint16_t, uint16_t, const Value& cell) {
  auto* s = static_cast<AreaScan*>(p);
  if (cell.kind == Kind::Number) {
    Add(*s->totals, cell.number);
  } else if (s->stop_at_errors && cell.is_error()) {
    s->error = cell;
    return false;
  }
  return true;
}

}  // namespace

bool Call::GetTotals(NumberScan scan, Totals& out, size_t first) {
  out = Totals{};
  const bool aggregate = scan == NumberScan::Aggregate;
  bool bad_text = false;  // as ScanNumbers: a later error value wins over it
  for (size_t i = first; i < count_; ++i) {
    const Value& v = Arg(i);
    Totals part;
    if (aggregate && v.kind == Kind::Text && !ParseNumber(v.text_view(), in_.CurrentYear())) {
      bad_text = true;
      continue;
    }
    if (v.kind != Kind::Reference || v.area.first_sheet != v.area.last_sheet) {
      if (!ScanNumbers(scan, i, i + 1, [](void* p, double d) { Add(*static_cast<Totals*>(p), d); }, &part))
        return false;
      Merge(out, part);
      continue;
    }
    // One area on one sheet: row by row, going on from where an earlier call
    // over the same columns from the same first row stopped.
    const Area& a = v.area;
    Session* session = in_.session();
    const Session::Key key{a.first_sheet, a.first_row, a.first_column, a.last_column, static_cast<uint8_t>(scan)};
    const Session::Entry* entry = session != nullptr ? session->Find(key) : nullptr;
    if (entry != nullptr && entry->last_row > a.last_row) entry = nullptr;  // it went further: of no use
    if (entry != nullptr && entry->has_error) {
      result_ = Value::Error(entry->error);
      return false;
    }
    AreaScan state{&part, aggregate, Value()};
    Area rest = a;
    if (entry != nullptr) {
      part = entry->totals;
      rest.first_row = static_cast<uint16_t>(entry->last_row + 1);
    }
    if (entry == nullptr || entry->last_row < a.last_row) in_.WalkCells(rest, ScanCell, &state);
    // Asked again: a walk that stopped the evaluation has no session.
    if (session = in_.session(); session != nullptr && a.rows() >= 16) {
      const bool failed = state.error.is_error();
      session->Insert(key, {a.last_row, part, failed, failed ? state.error.error : ErrorCode::Value});
    }
    if (Failed(state.error)) return false;
    Merge(out, part);
  }
  if (bad_text) {
    result_ = Value::Error(ErrorCode::Value);
    return false;
  }
  return true;
}

void Call::VisitValues(size_t i, ValueFn fn, void* ctx) {
  const Value& v = Arg(i);
  if (v.is_reference()) {
    struct State {
      ValueFn fn;
      void* ctx;
    } state{fn, ctx};
    const auto visit = [](void* p, uint16_t, uint16_t, const Value& cell) {
      auto* s = static_cast<State*>(p);
      return s->fn(s->ctx, cell);
    };
    const Area* list = v.kind == Kind::Reference ? &v.area : v.areas.list;
    const uint32_t n = v.kind == Kind::Reference ? 1 : v.areas.count;
    for (uint32_t k = 0; k < n; ++k) in_.WalkCells(list[k], visit, &state);
    return;
  }
  if (v.kind == Kind::Array) {
    for (const Value& e : v.array->cells)
      if (!fn(ctx, e)) return;
    return;
  }
  fn(ctx, v);
}

void Call::WalkCells(const Area& area, CellFn fn, void* ctx) { in_.WalkCells(area, fn, ctx); }

bool Call::ColumnRun(const Area& area, CellGrid::ColumnCells& out) { return in_.ColumnRun(area, out); }

Value Call::CellAt(int16_t sheet, uint16_t row, uint16_t column) { return in_.ReadCell(sheet, row, column); }

CellPosition Call::position() const noexcept { return in_.options().position; }

int16_t Call::SheetNumber(std::u16string_view name) const noexcept { return Calculator::SheetIndex(name); }

Scratch& Call::scratch() noexcept { return in_.scratch(); }
int32_t Call::CurrentYear() { return in_.CurrentYear(); }
double Call::Now() { return in_.Now(); }
double Call::Random() { return in_.Random(); }

void Call::Return(double n) noexcept { result_ = std::isfinite(n) ? Value::Number(n) : Value::Error(ErrorCode::Num); }

void Call::ReturnText(std::u16string&& s) { result_ = in_.scratch().MakeText(std::move(s)); }
void Call::ReturnText(std::u16string_view s) { result_ = in_.scratch().MakeText(s); }

}  // namespace brindle::full
