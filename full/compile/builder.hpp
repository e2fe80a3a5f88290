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

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "biff/ptg.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/program.hpp"
#include "full/compile/stack.hpp"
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

namespace build_detail {

// Classify by table, without a branch: the three classes' letters differ in
// their low three bits. An operation of no class (own 0) stays a value.
constexpr size_t ClassIndex(ArgClass own, Place place) noexcept {
  return (static_cast<size_t>(place.expected) & 7) * 16 + (place.forced ? 8 : 0) + (static_cast<size_t>(own) & 7);
}
inline constexpr auto kClasses = [] {
  std::array<biff::PtgClass, 128> t{};
  t.fill(biff::PtgClass::Value);
  constexpr ArgClass kAll[] = {ArgClass::Reference, ArgClass::Value, ArgClass::Array};
  for (const ArgClass expected : kAll)
    for (const bool forced : {false, true})
      for (const ArgClass own : kAll) t[ClassIndex(own, {expected, forced})] = Classify(own, {expected, forced});
  return t;
}();

inline constexpr uint16_t kIf = 1;       // the functions with jumps
inline constexpr uint16_t kChoose = 100;

// The forms of a reference token by (has_sheets, area): codes and sizes.
inline constexpr uint8_t kReferenceCodes[] = {biff::kPtgRef, biff::kPtgArea, biff::kPtgRef3d, biff::kPtgArea3d};
inline constexpr uint8_t kReferenceSizes[] = {biff::kSizeRef, biff::kSizeArea, biff::kSizeRef3d, biff::kSizeArea3d};
inline constexpr uint8_t kActualReferenceSizes[] = {biff::kActualSizeRef, biff::kActualSizeArea,
                                                    biff::kActualSizeRef3d, biff::kActualSizeArea3d};

// A cell's column field: the column and the bits of its relative parts.
constexpr uint64_t ColumnField(const CellField& f) noexcept {
  return f.column | uint64_t{f.row_relative} << 15 | uint64_t{f.column_relative} << 14;
}

// `yes` when `which`, else `no`, by a mask rather than a branch, which
// compilers sometimes give a ternary on data that is hard to predict.
constexpr uint64_t Pick(bool which, uint64_t yes, uint64_t no) noexcept {
  return no ^ ((yes ^ no) & (uint64_t{0} - uint64_t{which}));
}

}  // namespace build_detail

constexpr biff::PtgClass ClassOf(ArgClass own, Place place) noexcept {
  return build_detail::kClasses[build_detail::ClassIndex(own, place)];
}

// The operation that stands for the operand whose operations end at `root`:
// a Paren's target, the operation inside all its parentheses, or itself.
inline uint32_t InnerOperation(const Op* ops, uint32_t root) noexcept {
  return ops[root].kind == OpKind::Paren ? ops[root].target : root;
}

struct Check {
  // Those of names first, then the faults found already (Finish tests the
  // kind by this order).
  enum class Kind : uint8_t { Name, CallThroughName, LaterFunction, ReferenceExpected, ArgumentCount, UserArguments };
  Check(Kind k, uint32_t at, uint32_t arguments = 0, const FunctionInfo* f = nullptr) noexcept
      : function(f), op(at), count(static_cast<uint16_t>(arguments)), kind(k) {}

  // In 16 bytes, so that the parser's count of them needs no division.
  const FunctionInfo* function;  // ArgumentCount
  uint32_t op;       // Name, CallThroughName, LaterFunction: the Name operation; else the node's position
  uint16_t count;    // ArgumentCount: the arguments given (each a node, so fewer than 65,536)
  Kind kind;
};

// Memory kept from formula to formula.
struct BuildScratch {
  Stack<Check> checks;
  Stack<uint32_t> skips;    // tAttrSkip operations of the IF and CHOOSE calls open
  Stack<uint32_t> choices;  // the first operation of each choice of the CHOOSE calls open
};

class Builder {
 public:
  // For a text of `text_size` UTF-16 units.
  Builder(Program& program, BuildScratch& scratch, const CompileContext& context, size_t text_size)
      : program_(program), scratch_(scratch), context_(context) {
    Reserve(text_size);
    scratch_.checks.clear();
    scratch_.skips.clear();
    scratch_.choices.clear();
    if (!context.own_sheet.empty()) [[unlikely]] own_sheet_ = program.AddText(context.own_sheet);
  }

  // Operands and operators; each returns the index of its operation. A
  // token is stored in two words, whatever its size (see Bytes::kSlack).
  uint32_t Number(double value, uint32_t at) {
    const int32_t whole = IntTokenValue(value);
    const bool integer = whole >= 0;
    const size_t size = biff::kSizeNum - (biff::kSizeNum - biff::kSizeInt) * size_t{integer};
    Op op(OpKind::Number, at, size);
    op.number = value;
    const uint64_t payload = build_detail::Pick(integer, static_cast<uint32_t>(whole), std::bit_cast<uint64_t>(value));
    return Emit(op, size, (integer ? biff::kPtgInt : biff::kPtgNum) | payload << 8, payload >> 56);
  }
  uint32_t String(TextSpan text, uint32_t at);
  uint32_t Constant(OpKind kind, uint8_t code, uint32_t at) {  // Boolean, Error, Missing
    if (kind == OpKind::Missing) return Emit(Op(kind, at, biff::kSizeOperator), biff::kSizeOperator, biff::kPtgMissArg);
    Op op(kind, at, biff::kSizeBool);
    op.code = code;
    return Emit(op, biff::kSizeBool, (kind == OpKind::Boolean ? biff::kPtgBool : biff::kPtgErr) | uint64_t{code} << 8);
  }
  // Inline: the parser reads a reference for nearly every operand.
  uint32_t Reference(uint32_t reference, uint32_t at, Place place) {
    using namespace build_detail;
    full::Reference& r = program_.references[reference];
    if (own_sheet_.length != 0 && !r.has_sheets) [[unlikely]] UseOwnSheet(r);
    const bool sheets = r.has_sheets;
    const size_t form = size_t{sheets} * 2 + size_t{r.area};
    // rows then columns for an area, row then column for a cell; after the
    // code, or after the XTI index (0 until the writer asks for it).
    const uint64_t area =
        r.first.row | uint64_t{r.last.row} << 16 | ColumnField(r.first) << 32 | ColumnField(r.last) << 48;
    const uint64_t cell = r.first.row | ColumnField(r.first) << 16;
    const uint64_t fields = Pick(r.area, area, cell);
    Op op(OpKind::Reference, at, kReferenceSizes[form]);
    op.target = reference;
    op.cls = ClassOf(ArgClass::Reference, place);
    op.own = ArgClass::Reference;
    op.class_bits = biff::kClassMask;
    const uint64_t code = biff::WithClass(kReferenceCodes[form], op.cls);
    const unsigned shift = sheets ? 24 : 8;
    const uint32_t i = Emit(op, kActualReferenceSizes[form], code | fields << shift, fields >> (64 - shift));
    program_.sheet_references.AddIf(sheets, i);
    return i;
  }
  uint32_t Array(uint32_t array, uint32_t at, Place place);
  uint32_t Name(TextSpan name, uint32_t at, Place place);
  uint32_t Paren(uint32_t at) {  // around the operand whose operations end last
    Op op(OpKind::Paren, at, biff::kSizeOperator);
    op.target = InnerOperation(program_.ops.data(), static_cast<uint32_t>(program_.ops.size() - 1));
    return Emit(op, biff::kSizeOperator, biff::kPtgParen);
  }
  uint32_t Operator(OpKind kind, uint8_t code, uint32_t at) {  // Unary, Binary
    Op op(kind, at, biff::kSizeOperator);
    op.code = code;
    return Emit(op, biff::kSizeOperator, code);
  }
  // ":", the intersection or "," over the operands whose operations end at
  // `left` and `right`; `checks`: where the checks of `left` begin.
  uint32_t ReferenceOperator(uint8_t code, uint32_t at, uint32_t left, uint32_t right, size_t checks);
  // The operand whose operations end at `root` is read for `place` after
  // all: its operation (past parentheses, which pass the place on) takes the
  // class of its own class in the place, if it has one. No branch on its
  // kind: an operation of no class stays a value and has no class bits.
  void Reclassify(uint32_t root, Place place) noexcept {
    Op& op = program_.ops[InnerOperation(program_.ops.data(), root)];
    const biff::PtgClass cls = ClassOf(op.own, place);
    op.cls = cls;
    uint8_t& first = program_.rgce[op.offset];
    first = static_cast<uint8_t>((first & ~op.class_bits) | (static_cast<uint8_t>(cls) & op.class_bits));
  }
  size_t checks() const noexcept { return scratch_.checks.size(); }

  // A call of `function` (null: through a name), its arguments read
  // between ArgumentPlace and AfterArgument.
  struct Call {
    const FunctionInfo* function = nullptr;
    // The class of each argument, the last standing for every further one:
    // the function's, or a reference for each argument of a call through a
    // name; empty: a value.
    std::string_view classes;
    uint32_t at = 0;
    uint32_t count = 0;
    uint32_t checks = 0;
    bool jumps = false;  // IF or CHOOSE
    // IF and CHOOSE, from their first argument's end: the sizes of the
    // stacks of skips and choices when the call began (its first argument
    // leaves them as they were), and the first operation of the next
    // argument.
    uint32_t skips = 0, choices = 0;
    uint32_t start = 0;
    uint32_t attr = 0;  // IF's tAttrIf, CHOOSE's tAttrChoose; a call through a name: its name
  };
  // Each fills in a call of its own (built where the parser keeps it).
  void BeginCall(Call& call, const FunctionInfo* function, uint32_t at) const noexcept {
    call.function = function;
    call.classes = function->args;
    call.at = at;
    call.checks = static_cast<uint32_t>(scratch_.checks.size());
    call.jumps = function->index == build_detail::kIf || function->index == build_detail::kChoose;
  }
  void BeginUserCall(Call& call, TextSpan name, std::u16string_view name_text, uint32_t at);
  Place ArgumentPlace(const Call& call, Place outer) const noexcept {
    const std::string_view c = call.classes;
    if (c.empty()) return {ArgClass::Value, outer.forced};
    const auto cls = static_cast<ArgClass>(c[call.count < c.size() ? call.count : c.size() - 1]);
    return {cls, outer.forced || cls == ArgClass::Array};
  }
  void AfterArgument(Call& call) {
    if (call.jumps) [[unlikely]] AfterJumpArgument(call);
    ++call.count;
  }
  uint32_t EndCall(const Call& call, Place place) {
    using namespace build_detail;
    if (call.function == nullptr) [[unlikely]] return EndUserCall(call, place);
    const FunctionInfo& f = *call.function;
    const uint32_t count = call.count;
    const bool fits = count - f.min_args <= static_cast<uint32_t>(f.max_args - f.min_args);
    if (!fits) [[unlikely]]
      Fault(call.checks, {Check::Kind::ArgumentCount, call.at, count, &f});
    program_.is_volatile |= fits & f.is_volatile;
    Op op(OpKind::Call, call.at, biff::kSizeFuncVar);
    op.function = &f;
    op.count = static_cast<uint16_t>(count);
    op.cls = ClassOf(f.result, place);
    op.own = f.result;
    op.class_bits = biff::kClassMask;
    if (IsAttrSum(f, count)) [[unlikely]] return AttrSum(op);
    // ptgFunc: the index after the code; ptgFuncVar: the count, then the
    // index. Chosen without a branch: which function comes is hard to
    // predict.
    const bool fixed = f.fixed_count();
    op.size = static_cast<uint16_t>(fixed ? biff::kSizeFunc : biff::kSizeFuncVar);
    const uint64_t code = biff::WithClass(fixed ? biff::kPtgFunc : biff::kPtgFuncVar, op.cls);
    const uint64_t rest = Pick(fixed, uint64_t{f.index}, uint64_t{static_cast<uint8_t>(count)} | uint64_t{f.index} << 8);
    const uint32_t i = Emit(op, op.size, code | rest << 8);
    if (call.jumps) [[unlikely]] EndJumps(call, i);
    return i;
  }

  // Runs the checks (the names object answering for each name), then
  // BIFF8's limits; returns the sizes.
  ExpressionSize Finish(std::u16string_view text);

 private:
  // Adds `op` and its token (op.size bytes, from the low byte of `low` on,
  // then `high`), which counts `actual` toward ACTUAL_EXPRESSION_SIZE; the
  // operation's index, in the room kept for it. The bytes are stored last:
  // a store through a byte pointer may alias anything, which would have the
  // members read again.
  uint32_t Emit(Op op, size_t actual, uint64_t low, uint64_t high = 0) {
    op.offset = static_cast<uint32_t>(program_.rgce.size());
    // The constructor kept room for every operation and token (Reserve).
    const uint32_t index = program_.ops.AddReserved(op);
    beyond_tokens_ += actual - op.size;  // 0, known to the compiler, for most tokens
    uint8_t* p = program_.rgce.ExtendReserved(op.size);
    std::memcpy(p, &low, 8);
    std::memcpy(p + 8, &high, 8);
    return index;
  }
  static void Put16(uint8_t* p, uint16_t v) noexcept {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  // A string's characters at `p`: UTF-16 when `wide` (as stored, the host
  // being little-endian), else one byte each, four at a time as IsWide
  // reads them; the last four, ending at the string's end, may write again
  // bytes already written, and fewer than four go one at a time, the
  // second and third, where there are none, as the first again.
  static void PutChars(uint8_t* p, std::u16string_view s, bool wide) noexcept {
    static_assert(std::endian::native == std::endian::little);
    const size_t n = s.size();
    const char16_t* c = s.data();
    if (wide) {
      if (n != 0) std::memcpy(p, c, 2 * n);
      return;
    }
    if (n < 4) {
      if (n == 0) return;
      const size_t second = n > 1 ? 1 : 0;
      p[0] = static_cast<uint8_t>(c[0]);
      p[second] = static_cast<uint8_t>(c[second]);
      p[n - 1] = static_cast<uint8_t>(c[n - 1]);
      return;
    }
    const auto put4 = [&](size_t i) {
      uint64_t w;
      std::memcpy(&w, c + i, 8);
      w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
      const auto bytes = static_cast<uint32_t>(w | (w >> 16));
      std::memcpy(p + i, &bytes, 4);
    };
    for (size_t i = 0; i + 4 < n; i += 4) put4(i);
    put4(n - 4);
  }
  // Room for every operation and token a text of `text_size` units can give,
  // so that Emit tests no capacity. Each operation stands for characters of
  // its own: an operand, an operator or a call's name those it is read from,
  // a group's parentheses its ")", a call through a name's UserCall its "(";
  // but for those at an argument's end, where a "," or a ")" may stand for a
  // missing argument and for an If, Choose or Skip as well. So there are at
  // most two per unit. Nor can there be more than four per node of the tree,
  // which the parser counts up to the expression limit: a name called as a
  // function and the jump at each argument's end come on top of the nodes, and
  // open calls are nodes yet to be counted. Tokens take at most 16 bytes, a
  // string 3 more than two per character; tAttrChoose's, which Insert adds
  // later, fit in what its Choose and Skips leave.
  void Reserve(size_t text_size) {
    constexpr size_t kMaxOps = 4 * biff::kMaxExpressionSize + 8;
    const size_t ops = std::min(2 * text_size + 8, kMaxOps);
    program_.ops.Reserve(ops);
    program_.rgce.Reserve(program_.rgce.size() + 16 * ops + 2 * text_size);
  }
  [[gnu::noinline]] void UseOwnSheet(full::Reference& r) noexcept;  // references of a name's own sheet
  [[gnu::noinline]] uint32_t AttrSum(Op op);  // SUM of one argument: tAttrSum
  uint32_t EndUserCall(const Call& call, Place place);
  void AfterJumpArgument(Call& call);
  void EndJumps(const Call& call, uint32_t i);
  void WriteChoose(const Call& call, uint32_t i);
  void Fault(size_t at, Check check);  // a fault of the node whose checks begin at `at`
  // The fault of Finish's check `c` (of a name, the index the names object
  // gave), and that of the limits passed.
  [[noreturn, gnu::cold, gnu::noinline]] void CheckFault(std::u16string_view text, const Check& c, NameIndex found);
  [[noreturn, gnu::cold, gnu::noinline]] static void TooLarge(size_t actual);

  Program& program_;
  BuildScratch& scratch_;
  const CompileContext& context_;
  TextSpan own_sheet_;      // context_.own_sheet, in the program's text
  // What ACTUAL_EXPRESSION_SIZE counts beyond the bytes of rgce.
  size_t beyond_tokens_ = 0;
};

}  // namespace brindle::full
