#include "full/compile/builder.hpp"

#include <algorithm>
#include <string>

#include "biff/ptg.hpp"
#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "full/functions/registry.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {
namespace {

using biff::PtgClass;

using build_detail::kChoose;
using build_detail::kIf;

bool IsReferenceOperator(uint8_t code) noexcept {
  return (code == biff::kPtgRange) | (code == biff::kPtgIsect) | (code == biff::kPtgUnion);
}

std::string Quoted(std::u16string_view name) {
  std::string s = "\"";
  AppendUtf8(s, name);
  return s + "\"";
}

std::string Arguments(int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

std::string CountFault(const FunctionInfo& f, int count) {
  std::string message = std::string(f.name) + " takes ";
  if (f.fixed_count())
    message += Arguments(f.min_args);
  else if (count < f.min_args)
    message += "at least " + Arguments(f.min_args);
  else
    message += "at most " + Arguments(f.max_args);
  return message + ", not " + std::to_string(count);
}

// The operation that stands for the operand whose operations end at `root`:
// parentheses pass through to what they hold.
uint32_t Inner(const OpList& ops, uint32_t root) noexcept { return InnerOperation(ops.data(), root); }

// Whether the operand gives a reference, as the operands of ":", the
// intersection and "," must: a reference, a name, a call through a name, a
// reference operator, or a call of a function that gives a reference. The
// kinds are tested together, not one by one: which operand comes (a
// reference, or a range already joined) is hard to predict, while that it
// gives a reference nearly always holds.
bool GivesReference(const Op& op) noexcept {
  const OpKind kind = op.kind;
  const bool always = (kind == OpKind::Reference) | (kind == OpKind::Name) | (kind == OpKind::UserCall);
  if (always | ((kind == OpKind::Binary) & IsReferenceOperator(op.code))) return true;
  return kind == OpKind::Call && op.function->result == ArgClass::Reference;
}

}  // namespace

void Builder::Fault(size_t at, Check check) {
  scratch_.checks.Truncate(at);
  scratch_.checks.push_back(check);
}

uint32_t Builder::String(TextSpan text, uint32_t at) {
  const std::u16string_view s = program_.Text(text);
  const bool wide = IsWide(s);
  const size_t size = biff::SizeOfStr(s.size(), wide);
  Op op(OpKind::String, at, size);
  op.text = text;
  const size_t offset = program_.rgce.size();
  const uint64_t head = biff::kPtgStr | uint64_t{static_cast<uint8_t>(s.size())} << 8 | uint64_t{wide} << 16;
  const uint32_t i = Emit(op, biff::ActualSizeOfStr(s.size()), head);
  PutChars(&program_.rgce[offset + 3], s, wide);
  return i;
}

void Builder::UseOwnSheet(full::Reference& r) noexcept {
  r.has_sheets = true;
  r.first_sheet = r.last_sheet = own_sheet_;
}

namespace {

// The head of each kind of value in an array's data, by ArrayItem::Kind.
constexpr uint8_t kArrayCodes[] = {biff::kArrayNumber, biff::kArrayString, biff::kArrayBool, biff::kArrayError};

}  // namespace

uint32_t Builder::Array(uint32_t array, uint32_t at, Place place) {
  const ArrayConstant& a = program_.arrays[array];
  Bytes& extra = program_.extra;
  const uint64_t head = static_cast<uint64_t>(a.columns - 1) | static_cast<uint64_t>(a.rows - 1) << 8;
  std::memcpy(extra.Extend(3), &head, 8);
  const ArrayItem* item = program_.array_items.data() + a.first;
  const ArrayItem* const end = item + uint32_t{a.rows} * a.columns;
  for (; item != end; ++item) {
    if (item->kind != ArrayItem::Kind::String) {
      // A number's 8 bytes, or a Boolean's or an error's code and 7 zeros.
      const uint64_t payload = build_detail::Pick(item->kind == ArrayItem::Kind::Number, std::bit_cast<uint64_t>(item->number), item->code);
      const uint64_t low = kArrayCodes[static_cast<size_t>(item->kind)] | payload << 8, high = payload >> 56;
      uint8_t* p = extra.Extend(9);
      std::memcpy(p, &low, 8);
      std::memcpy(p + 8, &high, 8);
      continue;
    }
    const std::u16string_view s = program_.Text(item->text);
    const bool wide = IsWide(s);
    uint8_t* p = extra.Extend(ArrayItemSize(item->kind, s));
    const uint64_t string_head = biff::kArrayString | uint64_t{static_cast<uint16_t>(s.size())} << 8 | uint64_t{wide} << 24;
    std::memcpy(p, &string_head, 8);
    PutChars(p + 4, s, wide);
  }
  Op op(OpKind::Array, at, biff::kSizeArray);
  op.target = array;
  op.cls = ClassOf(ArgClass::Array, place);
  op.own = ArgClass::Array;
  op.class_bits = biff::kClassMask;
  return Emit(op, biff::kActualSizeArray, biff::WithClass(biff::kPtgArray, op.cls));
}

uint32_t Builder::Name(TextSpan name, uint32_t at, Place place) {
  Op op(OpKind::Name, at, biff::kSizeName);
  op.text = name;
  op.cls = ClassOf(ArgClass::Reference, place);
  op.own = ArgClass::Reference;
  op.class_bits = biff::kClassMask;
  // The index follows the code when the checks find it.
  const uint32_t i = Emit(op, biff::kSizeName, biff::WithClass(biff::kPtgName, op.cls));
  scratch_.checks.push_back({Check::Kind::Name, i});
  return i;
}

uint32_t Builder::ReferenceOperator(uint8_t code, uint32_t at, uint32_t left, uint32_t right, size_t checks) {
  const OpList& ops = program_.ops;
  if (!GivesReference(ops[Inner(ops, left)]))
    Fault(checks, {Check::Kind::ReferenceExpected, ops[left].position});
  else if (!GivesReference(ops[Inner(ops, right)]))
    Fault(checks, {Check::Kind::ReferenceExpected, ops[right].position});
  return Operator(OpKind::Binary, code, at);
}

void Builder::BeginUserCall(Call& call, TextSpan name, std::u16string_view name_text, uint32_t at) {
  call.classes = "R";
  call.at = at;
  call.checks = static_cast<uint32_t>(scratch_.checks.size());
  // The name token comes first, passed as a reference.
  Op op(OpKind::Name, at, biff::kSizeName);
  op.text = name;
  op.cls = PtgClass::Reference;
  op.own = ArgClass::Reference;
  op.class_bits = biff::kClassMask;
  call.attr = Emit(op, biff::kSizeName, biff::kPtgName);
  scratch_.checks.push_back(
      {IsLaterFunction(name_text) ? Check::Kind::LaterFunction : Check::Kind::CallThroughName, call.attr});
}

uint32_t Builder::AttrSum(Op op) {
  op.size = biff::kSizeAttr;
  op.class_bits = 0;
  return Emit(op, biff::kSizeAttr, biff::kPtgAttr | uint64_t{biff::kAttrSum} << 8);
}

// IF(c, t, f):  c If t Skip f Skip Call;  CHOOSE(i, a, b): i Choose a Skip b Skip Call.
void Builder::AfterJumpArgument(Call& call) {
  const uint32_t k = call.count;
  if (k == 0) {
    call.skips = static_cast<uint32_t>(scratch_.skips.size());
    call.choices = static_cast<uint32_t>(scratch_.choices.size());
  }
  // The jump is 0 until its end is known.
  const auto attr = [&](OpKind kind, uint8_t code) {
    return Emit(Op(kind, call.at, biff::kSizeAttr), biff::kSizeAttr, biff::kPtgAttr | uint64_t{code} << 8);
  };
  if (call.function->index == kIf) {
    if (k == 0) {
      call.attr = attr(OpKind::If, biff::kAttrIf);
    } else if (k <= 2) {
      scratch_.skips.push_back(attr(OpKind::Skip, biff::kAttrSkip));
      if (k == 1) {
        // tAttrIf jumps to the false branch, which starts here.
        Op& op = program_.ops[call.attr];
        op.target = static_cast<uint32_t>(program_.ops.size());
        Put16(&program_.rgce[op.offset + 2], static_cast<uint16_t>(program_.rgce.size() - op.offset - op.size));
      }
    }
  } else if (k == 0) {
    // Written when the choices are counted.
    Op op(OpKind::Choose, call.at, 0);
    op.offset = static_cast<uint32_t>(program_.rgce.size());
    call.attr = static_cast<uint32_t>(program_.ops.size());
    program_.ops.push_back(op);
  } else {
    scratch_.choices.push_back(call.start);
    scratch_.skips.push_back(attr(OpKind::Skip, biff::kAttrSkip));
  }
  call.start = static_cast<uint32_t>(program_.ops.size());
}

uint32_t Builder::EndUserCall(const Call& call, Place place) {
  // Faults found after the name's lookup, which they need.
  if (call.count + 1 > biff::kMaxArguments) Fault(call.checks + 1, {Check::Kind::UserArguments, call.at});
  Op op(OpKind::UserCall, call.at, biff::kSizeFuncVar);
  op.count = static_cast<uint16_t>(call.count);
  op.cls = ClassOf(ArgClass::Value, place);
  op.own = ArgClass::Value;
  op.class_bits = biff::kClassMask;
  return Emit(op, biff::kSizeFuncVar,
              biff::WithClass(biff::kPtgFuncVar, op.cls) | uint64_t{static_cast<uint8_t>(call.count + 1)} << 8 |
                  uint64_t{biff::kUserDefinedFunction} << 16);
}

// Each tAttrSkip jumps past the call `i`, less one byte; CHOOSE's
// tAttrChoose is written once it has the right number of arguments.
void Builder::EndJumps(const Call& call, uint32_t i) {
  if (call.count == 0) return;  // no argument, nothing to fill in
  const FunctionInfo& f = *call.function;
  const bool fits = call.count >= f.min_args && call.count <= f.max_args;
  if (fits && f.index == kChoose) WriteChoose(call, i);
  Stack<uint32_t>& skips = scratch_.skips;
  const size_t end = program_.rgce.size();
  for (size_t k = call.skips; k < skips.size(); ++k) {
    Op& skip = program_.ops[skips[k]];
    skip.target = i + 1;
    Put16(&program_.rgce[skip.offset + 2], static_cast<uint16_t>(end - skip.offset - skip.size - 1));
  }
  skips.Truncate(call.skips);
  scratch_.choices.Truncate(call.choices);
}

// tAttrChoose, now that the choices are known, goes in before them: the
// count, then the offset of each choice and of the call `i` (for an index
// out of range) from the offsets' start.
void Builder::WriteChoose(const Call& call, uint32_t i) {
  OpList& ops = program_.ops;
  Op& choose = ops[call.attr];
  const auto choices = static_cast<uint16_t>(call.count - 1);
  choose.count = choices;
  choose.size = static_cast<uint16_t>(biff::SizeOfChoose(choices));
  for (size_t k = call.attr + 1; k < ops.size(); ++k) ops[k].offset += choose.size;
  uint8_t* p = program_.rgce.Insert(choose.offset, choose.size);
  p[0] = biff::kPtgAttr;
  p[1] = biff::kAttrChoose;
  Put16(p + 2, choices);
  const size_t table = choose.offset + 4;
  std::vector<uint32_t>& jumps = program_.jumps;
  choose.target = static_cast<uint32_t>(jumps.size());
  for (size_t k = call.choices; k < scratch_.choices.size(); ++k) {
    const uint32_t first = scratch_.choices[k];
    jumps.push_back(first);
    Put16(p + 4 + 2 * (k - call.choices), static_cast<uint16_t>(ops[first].offset - table));
  }
  jumps.push_back(i);
  Put16(p + 4 + 2 * choices, static_cast<uint16_t>(ops[i].offset - table));
}

// The faults kept out of line, so that the loop over the checks, which
// nearly always pass, keeps a small frame.
ExpressionSize Builder::Finish(std::u16string_view text) {
  const CompileContext& context = context_;
  for (const Check& c : scratch_.checks) {
    if (c.kind > Check::Kind::CallThroughName) [[unlikely]] CheckFault(text, c, {});  // a fault already
    Op& op = program_.ops[c.op];
    const NameIndex found =
        context.names == nullptr ? NameIndex{} : context.names->NameIndexOf(program_.Text(op.text), context.sheet);
    if ((found.index == 0) | ((c.kind == Check::Kind::CallThroughName) & !found.function)) [[unlikely]]
      CheckFault(text, c, found);
    op.target = found.index;
    uint8_t* p = &program_.rgce[op.offset + 1];
    for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(found.index >> (8 * b));
  }
  const size_t actual = program_.rgce.size() + beyond_tokens_ + (program_.is_volatile ? biff::kSizeAttr : 0);
  const ExpressionSize size = SizeOf(program_);
  if (actual > biff::kMaxExpressionSize || 22 + size.tokens + size.extra > biff::kMaxRecordBody) [[unlikely]]
    TooLarge(actual);
  return size;
}

void Builder::CheckFault(std::u16string_view text, const Check& c, NameIndex found) {
  switch (c.kind) {
    case Check::Kind::Name: SyntaxError(text, program_.ops[c.op].position, "unknown name " + Quoted(program_.Text(program_.ops[c.op].text)));
    case Check::Kind::CallThroughName: {
      const Op& op = program_.ops[c.op];
      const std::u16string_view name = program_.Text(op.text);
      if (found.index == 0) SyntaxError(text, op.position, "unknown function " + Quoted(name));
      SyntaxError(text, op.position, Quoted(name) + " is a defined name, not a function");
    }
    case Check::Kind::LaterFunction:
      SyntaxError(text, program_.ops[c.op].position,
                  "BIFF8 has no built-in function " + Quoted(program_.Text(program_.ops[c.op].text)));
    case Check::Kind::ReferenceExpected: SyntaxError(text, c.op, "a reference expected");
    case Check::Kind::UserArguments: SyntaxError(text, c.op, "a call through a name takes at most 29 arguments");
    case Check::Kind::ArgumentCount: break;
  }
  SyntaxError(text, c.op, CountFault(*c.function, static_cast<int>(c.count)));
}

void Builder::TooLarge(size_t actual) {
  if (actual > biff::kMaxExpressionSize)
    throw Error(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange),
                "the formula's tokens count " + std::to_string(actual) +
                    " bytes, more than BIFF8's limit of 1,800 (ACTUAL_EXPRESSION_SIZE)");
  throw Error(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange),
              std::string_view("the FORMULA record would be longer than BIFF8's 8,224 bytes"));
}

}  // namespace brindle::full
