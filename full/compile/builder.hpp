// The operations of a full-language formula, written in reverse Polish order
// as the parser reads the text: each operand the moment it is read, each
// operator after its operands, each call after its arguments, with its token
// size. An operand is written in the class of the place it is read for (an
// argument of a function, the formula's root); when an operator after it
// turns out to take it, Reclassify gives it the operator's class, as BIFF8's
// rules give a token the class of where it stands.
//
// What needs the host's names object, and the faults found in the tree of
// operations rather than in the text (a wrong argument count, an operand of
// ":" that is no reference), are checks run after the whole text has parsed,
// in the order of the tree from its root, each node before what it holds:
// a node's check goes before those of the operands already read under it.
// The first fault wins, and names after it are never looked up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "biff/ptg.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/program.hpp"
#include "full/compile/writer.hpp"

namespace brindle::full {

// The class a place asks of an operand, and whether it is inside an argument
// that takes an array (which makes every value there an array).
struct Place {
  ArgClass expected = ArgClass::Value;
  bool forced = false;
};

struct Check {
  enum class Kind : uint8_t { Name, CallThroughName, LaterFunction, ReferenceExpected, ArgumentCount, UserArguments };
  Kind kind;
  uint32_t op;       // Name, CallThroughName, LaterFunction: the Name operation; else the node's position
  uint32_t count = 0;  // ArgumentCount: the arguments given
  const FunctionInfo* function = nullptr;  // ArgumentCount
};

// Memory kept from formula to formula.
struct BuildScratch {
  std::vector<Check> checks;
  std::vector<uint32_t> skips;    // tAttrSkip operations of the IF and CHOOSE calls open
  std::vector<uint32_t> choices;  // the first operation of each choice of the CHOOSE calls open
};

// The class of a token whose own class is `own`, in `place`: a reference
// place keeps the token's class; a value place makes it a value, or an array
// under the forced array state (inside an argument that takes an array); an
// array place makes it an array.
constexpr biff::PtgClass Classify(ArgClass own, Place place) noexcept {
  switch (place.expected) {
    case ArgClass::Reference:
      return own == ArgClass::Reference ? biff::PtgClass::Reference
             : own == ArgClass::Array   ? biff::PtgClass::Array
                                        : biff::PtgClass::Value;
    case ArgClass::Value: return place.forced ? biff::PtgClass::Array : biff::PtgClass::Value;
    case ArgClass::Array: break;
  }
  return biff::PtgClass::Array;
}

class Builder {
 public:
  Builder(Program& program, BuildScratch& scratch) noexcept;

  // Operands and operators; each returns the index of its operation.
  uint32_t Number(double value, uint32_t at) {
    const size_t size = IsIntToken(value) ? biff::kSizeInt : biff::kSizeNum;
    Op& op = Add(OpKind::Number, at, size, size);
    op.number = value;
    return Last();
  }
  uint32_t String(TextSpan text, uint32_t at);
  uint32_t Constant(OpKind kind, uint8_t code, uint32_t at) {  // Boolean, Error, Missing
    const size_t size = kind == OpKind::Missing ? biff::kSizeOperator : biff::kSizeBool;
    Add(kind, at, size, size).code = code;
    return Last();
  }
  uint32_t Reference(uint32_t reference, uint32_t at, Place place) {
    const full::Reference& r = program_.references[reference];
    Op& op = Add(OpKind::Reference, at, ReferenceSize(r), ActualReferenceSize(r));
    op.target = reference;
    op.cls = Classify(ArgClass::Reference, place);
    return Last();
  }
  uint32_t Array(uint32_t array, uint32_t at, Place place);
  uint32_t Name(TextSpan name, uint32_t at, Place place);
  uint32_t Paren(uint32_t at) {
    Add(OpKind::Paren, at, biff::kSizeOperator, biff::kSizeOperator);
    return Last();
  }
  uint32_t Operator(OpKind kind, uint8_t code, uint32_t at) {  // Unary, Binary
    Add(kind, at, biff::kSizeOperator, biff::kSizeOperator).code = code;
    return Last();
  }
  // ":", the intersection or "," over the operands whose operations end at
  // `left` and `right`; `checks`: where the checks of `left` begin.
  uint32_t ReferenceOperator(uint8_t code, uint32_t at, uint32_t left, uint32_t right, size_t checks);
  // The operand whose operations end at `root` is read for `place` after all.
  void Reclassify(uint32_t root, Place place) noexcept {
    std::vector<Op>& ops = program_.ops;
    while (ops[root].kind == OpKind::Paren) --root;  // parentheses pass the place on
    Op& op = ops[root];
    switch (op.kind) {
      case OpKind::Reference: case OpKind::Name: op.cls = Classify(ArgClass::Reference, place); break;
      case OpKind::Array: op.cls = Classify(ArgClass::Array, place); break;
      case OpKind::Call: op.cls = Classify(op.function->result, place); break;
      case OpKind::UserCall: op.cls = Classify(ArgClass::Value, place); break;
      default: break;
    }
  }
  size_t checks() const noexcept { return scratch_.checks.size(); }

  // A call of `function` (null: through the name `name`), its arguments
  // read between BeforeArgument and AfterArgument.
  struct Call {
    const FunctionInfo* function;
    uint32_t at;
    uint32_t count = 0;
    size_t checks = 0, skips = 0, choices = 0;
    uint32_t attr = 0;  // IF's tAttrIf, CHOOSE's tAttrChoose
    bool jumps = false;  // IF or CHOOSE
  };
  Call BeginCall(const FunctionInfo* function, TextSpan name, std::u16string_view name_text, uint32_t at);
  Place ArgumentPlace(const Call& call, Place outer) const noexcept {
    if (call.function == nullptr) return {ArgClass::Reference, outer.forced};
    const ArgClass cls = call.function->ArgumentClass(call.count);
    return {cls, outer.forced || cls == ArgClass::Array};
  }
  void BeforeArgument(Call& call) {
    if (call.jumps) BeforeJumpArgument(call);
  }
  void AfterArgument(Call& call) {
    if (call.jumps) AfterJumpArgument(call);
    ++call.count;
  }
  uint32_t EndCall(Call& call, Place place);

  // Runs the checks (the names object answering for each name), then
  // BIFF8's limits; returns the sizes.
  ExpressionSize Finish(std::u16string_view text, const CompileContext& context);

 private:
  Op& Add(OpKind kind, uint32_t at, size_t size, size_t actual) {
    Op& op = program_.ops.emplace_back();
    op.kind = kind;
    op.position = at;
    op.size = static_cast<uint16_t>(size);
    op.offset = static_cast<uint16_t>(tokens_);
    tokens_ += size;
    actual_ += actual;
    return op;
  }
  uint32_t Last() const noexcept { return static_cast<uint32_t>(program_.ops.size() - 1); }
  void BeforeJumpArgument(Call& call);
  void AfterJumpArgument(Call& call);
  void Fault(size_t at, Check check);  // a fault of the node whose checks begin at `at`

  Program& program_;
  BuildScratch& scratch_;
  size_t tokens_ = 0;  // rgce
  size_t actual_ = 0;  // ACTUAL_EXPRESSION_SIZE
  size_t extra_ = 0;   // the data of array constants
};

}  // namespace brindle::full
