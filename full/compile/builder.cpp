#include "full/compile/builder.hpp"

#include <string>

#include "biff/ptg.hpp"
#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "full/functions/registry.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {
namespace {

using biff::PtgClass;

constexpr uint16_t kIf = 1;
constexpr uint16_t kChoose = 100;

bool IsReferenceOperator(uint8_t code) noexcept {
  return code == biff::kPtgRange || code == biff::kPtgIsect || code == biff::kPtgUnion;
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
uint32_t Inner(const std::vector<Op>& ops, uint32_t root) noexcept {
  while (ops[root].kind == OpKind::Paren) --root;
  return root;
}

// Whether the operand gives a reference, as the operands of ":", the
// intersection and "," must.
bool GivesReference(const Op& op) noexcept {
  switch (op.kind) {
    case OpKind::Reference: case OpKind::Name: case OpKind::UserCall: return true;
    case OpKind::Binary: return IsReferenceOperator(op.code);
    case OpKind::Call: return op.function->result == ArgClass::Reference;
    default: return false;
  }
}

}  // namespace

Builder::Builder(Program& program, BuildScratch& scratch) noexcept : program_(program), scratch_(scratch) {
  scratch_.checks.clear();
  scratch_.skips.clear();
  scratch_.choices.clear();
}

void Builder::Fault(size_t at, Check check) {
  scratch_.checks.resize(at);
  scratch_.checks.push_back(check);
}

uint32_t Builder::String(TextSpan text, uint32_t at) {
  Add(OpKind::String, at, biff::SizeOfStr(text.length, IsWide(program_.Text(text))), biff::ActualSizeOfStr(text.length))
      .text = text;
  return Last();
}

uint32_t Builder::Array(uint32_t array, uint32_t at, Place place) {
  const ArrayConstant& a = program_.arrays[array];
  extra_ += 3;
  for (uint32_t k = 0; k < uint32_t{a.rows} * a.columns; ++k) {
    const ArrayItem& item = program_.array_items[a.first + k];
    extra_ += ArrayItemSize(item.kind, program_.Text(item.text));
  }
  Op& op = Add(OpKind::Array, at, biff::kSizeArray, biff::kActualSizeArray);
  op.target = array;
  op.cls = Classify(ArgClass::Array, place);
  return Last();
}

uint32_t Builder::Name(TextSpan name, uint32_t at, Place place) {
  Op& op = Add(OpKind::Name, at, biff::kSizeName, biff::kSizeName);
  op.text = name;
  op.cls = Classify(ArgClass::Reference, place);
  scratch_.checks.push_back({Check::Kind::Name, Last()});
  return Last();
}

uint32_t Builder::ReferenceOperator(uint8_t code, uint32_t at, uint32_t left, uint32_t right, size_t checks) {
  const std::vector<Op>& ops = program_.ops;
  if (!GivesReference(ops[Inner(ops, left)]))
    Fault(checks, {Check::Kind::ReferenceExpected, ops[left].position});
  else if (!GivesReference(ops[Inner(ops, right)]))
    Fault(checks, {Check::Kind::ReferenceExpected, ops[right].position});
  return Operator(OpKind::Binary, code, at);
}

Builder::Call Builder::BeginCall(const FunctionInfo* function, TextSpan name, std::u16string_view name_text,
                                 uint32_t at) {
  Call call{function, at};
  call.checks = scratch_.checks.size();
  call.skips = scratch_.skips.size();
  call.choices = scratch_.choices.size();
  if (function == nullptr) {
    // The name token comes first, passed as a reference.
    Op& op = Add(OpKind::Name, at, biff::kSizeName, biff::kSizeName);
    op.text = name;
    op.cls = PtgClass::Reference;
    call.attr = Last();
    scratch_.checks.push_back(
        {IsLaterFunction(name_text) ? Check::Kind::LaterFunction : Check::Kind::CallThroughName, call.attr});
  } else {
    call.jumps = function->index == kIf || function->index == kChoose;
  }
  return call;
}

// IF(c, t, f):  c If t Skip f Skip Call;  CHOOSE(i, a, b): i Choose a Skip b Skip Call.
void Builder::BeforeJumpArgument(Call& call) {
  if (call.function->index == kChoose && call.count > 0)
    scratch_.choices.push_back(static_cast<uint32_t>(program_.ops.size()));
}

void Builder::AfterJumpArgument(Call& call) {
  const uint32_t k = call.count;
  if (call.function->index == kIf) {
    if (k == 0) {
      Add(OpKind::If, call.at, biff::kSizeAttr, biff::kSizeAttr);
      call.attr = Last();
    } else if (k <= 2) {
      Add(OpKind::Skip, call.at, biff::kSizeAttr, biff::kSizeAttr);
      scratch_.skips.push_back(Last());
      if (k == 1) program_.ops[call.attr].target = static_cast<uint32_t>(program_.ops.size());
    }
  } else if (k == 0) {
    Add(OpKind::Choose, call.at, 0, 0);  // sized when the choices are counted
    call.attr = Last();
  } else {
    Add(OpKind::Skip, call.at, biff::kSizeAttr, biff::kSizeAttr);
    scratch_.skips.push_back(Last());
  }
}

uint32_t Builder::EndCall(Call& call, Place place) {
  const FunctionInfo* f = call.function;
  const int count = static_cast<int>(call.count);
  if (f == nullptr) {
    // Faults found after the name's lookup, which they need.
    if (call.count + 1 > biff::kMaxArguments)
      Fault(call.checks + 1, {Check::Kind::UserArguments, call.at});
    Op& op = Add(OpKind::UserCall, call.at, biff::kSizeFuncVar, biff::kSizeFuncVar);
    op.count = static_cast<uint16_t>(call.count);
    op.cls = Classify(ArgClass::Value, place);
    return Last();
  }
  const bool fits = count >= f->min_args && count <= f->max_args;
  if (!fits) Fault(call.checks, {Check::Kind::ArgumentCount, call.at, call.count, f});
  if (fits && f->is_volatile) program_.is_volatile = true;
  const size_t size = CallSize(*f, call.count);
  Op& op = Add(OpKind::Call, call.at, size, size);
  op.function = f;
  op.count = static_cast<uint16_t>(count);
  op.cls = Classify(f->result, place);
  const uint32_t i = Last();
  if (call.jumps) {
    if (fits && f->index == kChoose) {
      Op& choose = program_.ops[call.attr];
      std::vector<uint32_t>& jumps = program_.jumps;
      choose.count = static_cast<uint16_t>(count - 1);
      choose.target = static_cast<uint32_t>(jumps.size());
      choose.size = static_cast<uint16_t>(biff::SizeOfChoose(choose.count));
      tokens_ += choose.size;
      actual_ += choose.size;
      // The choices were placed as if the jump table took no room.
      for (size_t k = call.attr + 1; k <= i; ++k) program_.ops[k].offset = static_cast<uint16_t>(program_.ops[k].offset + choose.size);
      jumps.insert(jumps.end(), scratch_.choices.begin() + static_cast<ptrdiff_t>(call.choices),
                   scratch_.choices.end());
      jumps.push_back(i);
    }
    std::vector<uint32_t>& skips = scratch_.skips;
    for (size_t k = call.skips; k < skips.size(); ++k) program_.ops[skips[k]].target = i + 1;
    skips.resize(call.skips);
    scratch_.choices.resize(call.choices);
  }
  return i;
}

ExpressionSize Builder::Finish(std::u16string_view text, const CompileContext& context) {
  std::vector<Op>& ops = program_.ops;
  for (const Check& c : scratch_.checks) {
    switch (c.kind) {
      case Check::Kind::Name: case Check::Kind::CallThroughName: {
        Op& op = ops[c.op];
        const std::u16string_view name = program_.Text(op.text);
        const NameIndex found = context.names == nullptr ? NameIndex{} : context.names->NameIndexOf(name, context.sheet);
        if (c.kind == Check::Kind::Name) {
          if (found.index == 0) SyntaxError(text, op.position, "unknown name " + Quoted(name));
        } else {
          if (found.index == 0) SyntaxError(text, op.position, "unknown function " + Quoted(name));
          if (!found.function) SyntaxError(text, op.position, Quoted(name) + " is a defined name, not a function");
        }
        op.target = found.index;
        break;
      }
      case Check::Kind::LaterFunction:
        SyntaxError(text, ops[c.op].position, "BIFF8 has no built-in function " + Quoted(program_.Text(ops[c.op].text)));
      case Check::Kind::ReferenceExpected: SyntaxError(text, c.op, "a reference expected");
      case Check::Kind::UserArguments: SyntaxError(text, c.op, "a call through a name takes at most 29 arguments");
      case Check::Kind::ArgumentCount: SyntaxError(text, c.op, CountFault(*c.function, static_cast<int>(c.count)));
    }
  }
  const size_t attr = program_.is_volatile ? biff::kSizeAttr : 0;
  const size_t actual = actual_ + attr;
  const ExpressionSize size{tokens_ + attr, extra_};
  if (actual > biff::kMaxExpressionSize)
    throw Error(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange),
                "the formula's tokens count " + std::to_string(actual) +
                    " bytes, more than BIFF8's limit of 1,800 (ACTUAL_EXPRESSION_SIZE)");
  if (22 + size.tokens + size.extra > biff::kMaxRecordBody)
    throw Error(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange),
                std::string_view("the FORMULA record would be longer than BIFF8's 8,224 bytes"));
  return size;
}

}  // namespace brindle::full
