// Runs a full-language formula's tree over the host's cells by position.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <unordered_map>

#include "brindle/host.hpp"
#include "brindle/value.hpp"
#include "full/eval/expr.hpp"
#include "full/eval/value.hpp"
#include "full/functions/call.hpp"

namespace brindle::full {

// The definitions of a workbook's defined names, by 1-based index.
class NameDefinitions {
 public:
  virtual ~NameDefinitions() = default;
  // The compiled definition, or null for a name without one (#NAME?).
  virtual const Expr* Definition(uint16_t index) = 0;
};

// Work shared by the evaluations of one workbook calculation: the totals of
// areas read so far, valid while the cells they cover keep their values.
class Session {
 public:
  struct Key {
    int16_t sheet;
    uint16_t first_row, first_column, last_column;
    uint8_t scan;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    uint16_t last_row;
    Totals totals;
    bool has_error = false;
    ErrorCode error = ErrorCode::Value;
  };
  Entry* Find(const Key& key);
  Entry& Insert(const Key& key, const Entry& entry);

 private:
  struct Hash {
    size_t operator()(const Key& k) const noexcept;
  };
  std::unordered_map<Key, Entry, Hash> totals_;
};

struct EvalOptions {
  CellGrid* cells = nullptr;  // null: every cell is empty
  CellPosition position{0, 0, 0};
  NameDefinitions* names = nullptr;
  // The clock, as a local date-time serial; unset: the system's local time.
  std::optional<double> now;
  uint64_t lookup_limit = UINT64_MAX;
  Session* session = nullptr;
  uint64_t random_seed = 0;  // 0: from the system
  // Set by the cells when the evaluation's value is decided otherwise (it
  // read a cell that has no value yet, and will run again; or one whose
  // formula is not computed): it ends as soon as it can, with any value, and
  // keeps nothing in the session.
  const bool* stopped = nullptr;
};

class Interpreter {
 public:
  explicit Interpreter(const EvalOptions& options) : options_(options) {}

  // The formula's value: a reference or array gives one value, Empty and a
  // missing argument 0; or the function that is not computed, called by
  // the formula (which then ends, as the cells' stop ends it).
  Outcome Run(const Expr& expr);

  // ---- For Call and the operators ----
  // A node's value in its class, or as it is.
  Value EvalNode(uint32_t index);
  Value EvalNodeAsIs(uint32_t index);
  const Expr& expr() const noexcept { return *expr_; }
  // A reference taken as one value: implicit intersection with the formula's
  // cell, then that cell's value. Other values pass.
  Value Dereference(const Value& v);
  // A value in a class: Value dereferences a reference; Array and Reference
  // keep it (operators and GetMatrix make references blocks). Arrays stay:
  // who wants one value takes the first element.
  Value InClass(const Value& v, ArgClass cls);
  Value ReadCell(int16_t sheet, uint16_t row, uint16_t column);
  using CellFn = bool (*)(void*, uint16_t, uint16_t, const Value&);
  void WalkCells(const Area& area, CellFn fn, void* ctx);
  // See Call::ColumnRun.
  bool ColumnRun(const Area& area, CellGrid::ColumnCells& out);
  // A reference on one sheet, or an array, as an array value (#VALUE! for
  // a reference over several sheets or areas).
  Value ToArray(const Value& v);
  const EvalOptions& options() const noexcept { return options_; }
  Session* session() noexcept { return stopped() ? nullptr : options_.session; }
  // The evaluation ends early: a function not computed was called, or the
  // cells stopped it. Nothing is read from then on.
  bool stopped() const noexcept {
    return not_computed_ != nullptr || (options_.stopped != nullptr && *options_.stopped);
  }
  Scratch& scratch() noexcept { return scratch_; }
  int32_t CurrentYear();
  double Now();
  double Random();
  void CountLookups(uint64_t n) {
    if (options_.lookup_limit - lookups_ < n) LimitReached();
    lookups_ += n;
  }

 private:
  Value Evaluate(const Expr& expr);
  Value EvalReference(const ExprNode& n);
  Value EvalName(const ExprNode& n);
  Value EvalCall(uint32_t index, const ExprNode& n);
  Value Finish(Value v);
  [[noreturn]] static void LimitReached();

  EvalOptions options_;
  const Expr* expr_ = nullptr;
  Scratch scratch_;
  uint64_t lookups_ = 0;
  int name_depth_ = 0;
  const FunctionInfo* not_computed_ = nullptr;  // the function not computed that was called
  std::optional<double> now_;
  std::optional<std::mt19937_64> random_;
};

}  // namespace brindle::full
