// The operations of a full-language formula and the bytes of their tokens,
// written in reverse Polish order as the parser reads the text: each operand
// the moment it is read, each operator after its operands, each call after
// its arguments. An operand is written in the class of the place it is read
// for (an argument of a function, the formula's root); when an operator
// after it turns out to take it, Reclassify gives it the operator's class,
// as BIFF8's rules give a token the class of where it stands. The jumps of
// IF and CHOOSE are filled in when their arguments end.
//
// What needs the host's names object, and the faults found in the tree of
// operations rather than in the text (a wrong argument count, an operand of
// ":" that is no reference), are checks run after the whole text has parsed,
// in the order of the tree from its root, each node before what it holds:
// a node's check goes before those of the operands already read under it.
// The first fault wins, and names after it are never looked up.
#pragma once

#include <bit>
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

class Builder {
 public:
  Builder(Program& program, BuildScratch& scratch, const CompileContext& context);

  // Operands and operators; each returns the index of its operation.
  uint32_t Number(double value, uint32_t at) {
    const bool integer = IsIntToken(value);
    const size_t size = integer ? biff::kSizeInt : biff::kSizeNum;
    const Added a = Add(OpKind::Number, at, size, size);
    a.op.number = value;
    uint8_t* p = a.bytes;
    if (integer) {
      p[0] = biff::kPtgInt;
      Put16(p + 1, static_cast<uint16_t>(value));
    } else {
      p[0] = biff::kPtgNum;
      const uint64_t bits = std::bit_cast<uint64_t>(value);
      for (int k = 0; k < 8; ++k) p[1 + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    return Last();
  }
  uint32_t String(TextSpan text, uint32_t at);
  uint32_t Constant(OpKind kind, uint8_t code, uint32_t at) {  // Boolean, Error, Missing
    if (kind == OpKind::Missing) {
      *Add(kind, at, biff::kSizeOperator, biff::kSizeOperator).bytes = biff::kPtgMissArg;
    } else {
      const Added a = Add(kind, at, biff::kSizeBool, biff::kSizeBool);
      a.op.code = code;
      a.bytes[0] = kind == OpKind::Boolean ? biff::kPtgBool : biff::kPtgErr;
      a.bytes[1] = code;
    }
    return Last();
  }
  uint32_t Reference(uint32_t reference, uint32_t at, Place place);
  uint32_t Array(uint32_t array, uint32_t at, Place place);
  uint32_t Name(TextSpan name, uint32_t at, Place place);
  uint32_t Paren(uint32_t at) {
    *Add(OpKind::Paren, at, biff::kSizeOperator, biff::kSizeOperator).bytes = biff::kPtgParen;
    return Last();
  }
  uint32_t Operator(OpKind kind, uint8_t code, uint32_t at) {  // Unary, Binary
    const Added a = Add(kind, at, biff::kSizeOperator, biff::kSizeOperator);
    a.op.code = code;
    *a.bytes = code;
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
      case OpKind::Reference: case OpKind::Name: SetClass(op, Classify(ArgClass::Reference, place)); break;
      case OpKind::Array: SetClass(op, Classify(ArgClass::Array, place)); break;
      case OpKind::UserCall: SetClass(op, Classify(ArgClass::Value, place)); break;
      case OpKind::Call:
        op.cls = Classify(op.function->result, place);
        if (!IsAttrSum(*op.function, op.count)) SetClass(op, op.cls);
        break;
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
    uint32_t attr = 0;   // IF's tAttrIf, CHOOSE's tAttrChoose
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
  ExpressionSize Finish(std::u16string_view text);

 private:
  struct Added {
    Op& op;
    uint8_t* bytes;  // the token's
  };
  // A new operation and room for its token.
  Added Add(OpKind kind, uint32_t at, size_t size, size_t actual) {
    Op& op = program_.ops.emplace_back();
    op.kind = kind;
    op.position = at;
    op.size = static_cast<uint16_t>(size);
    op.offset = static_cast<uint32_t>(program_.rgce.size());
    actual_ += actual;
    return {op, program_.rgce.Extend(size)};
  }
  uint32_t Last() const noexcept { return static_cast<uint32_t>(program_.ops.size() - 1); }
  static void Put16(uint8_t* p, uint16_t v) noexcept {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  void SetClass(Op& op, biff::PtgClass cls) noexcept { full::SetClass(program_, op, cls); }
  void BeforeJumpArgument(Call& call);
  void AfterJumpArgument(Call& call);
  void WriteChoose(const Call& call);
  void Fault(size_t at, Check check);  // a fault of the node whose checks begin at `at`

  Program& program_;
  BuildScratch& scratch_;
  const CompileContext& context_;
  TextSpan own_sheet_;      // context_.own_sheet, in the program's text
  size_t actual_ = 0;       // ACTUAL_EXPRESSION_SIZE
};

}  // namespace brindle::full
