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

Builder::Builder(Program& program, BuildScratch& scratch, const CompileContext& context)
    : program_(program), scratch_(scratch), context_(context) {
  scratch_.checks.clear();
  scratch_.skips.clear();
  scratch_.choices.clear();
  if (!context.own_sheet.empty()) own_sheet_ = program.AddText(context.own_sheet);
}

void Builder::Fault(size_t at, Check check) {
  scratch_.checks.resize(at);
  scratch_.checks.push_back(check);
}

uint32_t Builder::String(TextSpan text, uint32_t at) {
  const std::u16string_view s = program_.Text(text);
  const bool wide = IsWide(s);
  const Added a = Add(OpKind::String, at, biff::SizeOfStr(s.size(), wide), biff::ActualSizeOfStr(s.size()));
  a.op.text = text;
  uint8_t* p = a.bytes;
  *p++ = biff::kPtgStr;
  *p++ = static_cast<uint8_t>(s.size());
  *p++ = wide ? 1 : 0;
  for (const char16_t c : s) {
    if (wide) {
      Put16(p, c);
      p += 2;
    } else {
      *p++ = static_cast<uint8_t>(c);
    }
  }
  return Last();
}

uint32_t Builder::Reference(uint32_t reference, uint32_t at, Place place) {
  full::Reference& r = program_.references[reference];
  if (!r.has_sheets && own_sheet_.length != 0) {
    r.has_sheets = true;
    r.first_sheet = r.last_sheet = own_sheet_;
  }
  const Added a = Add(OpKind::Reference, at, ReferenceSize(r), ActualReferenceSize(r));
  a.op.target = reference;
  a.op.cls = Classify(ArgClass::Reference, place);
  uint8_t* p = a.bytes;
  const uint8_t code = r.has_sheets ? (r.area ? biff::kPtgArea3d : biff::kPtgRef3d) : (r.area ? biff::kPtgArea : biff::kPtgRef);
  *p++ = biff::WithClass(code, a.op.cls);
  if (r.has_sheets) {
    Put16(p, 0);  // the XTI index, which the writer asks for
    p += 2;
    program_.sheet_references.push_back(Last());
  }
  const auto column = [](const CellField& f) {
    return static_cast<uint16_t>(f.column | (f.row_relative ? biff::kRowRelative : 0) |
                                 (f.column_relative ? biff::kColumnRelative : 0));
  };
  if (r.area) {
    Put16(p, r.first.row);
    Put16(p + 2, r.last.row);
    Put16(p + 4, column(r.first));
    Put16(p + 6, column(r.last));
  } else {
    Put16(p, r.first.row);
    Put16(p + 2, column(r.first));
  }
  return Last();
}

uint32_t Builder::Array(uint32_t array, uint32_t at, Place place) {
  const ArrayConstant& a = program_.arrays[array];
  Bytes& extra = program_.extra;
  uint8_t* head = extra.Extend(3);
  head[0] = static_cast<uint8_t>(a.columns - 1);
  Put16(head + 1, static_cast<uint16_t>(a.rows - 1));
  for (uint32_t k = 0; k < uint32_t{a.rows} * a.columns; ++k) {
    const ArrayItem& item = program_.array_items[a.first + k];
    const std::u16string_view s = program_.Text(item.text);
    uint8_t* p = extra.Extend(ArrayItemSize(item.kind, s));
    switch (item.kind) {
      case ArrayItem::Kind::Number: {
        *p++ = biff::kArrayNumber;
        const uint64_t bits = std::bit_cast<uint64_t>(item.number);
        for (int b = 0; b < 8; ++b) p[b] = static_cast<uint8_t>(bits >> (8 * b));
        break;
      }
      case ArrayItem::Kind::String: {
        const bool wide = IsWide(s);
        *p++ = biff::kArrayString;
        Put16(p, static_cast<uint16_t>(s.size()));
        p[2] = wide ? 1 : 0;
        p += 3;
        for (const char16_t c : s) {
          if (wide) {
            Put16(p, c);
            p += 2;
          } else {
            *p++ = static_cast<uint8_t>(c);
          }
        }
        break;
      }
      case ArrayItem::Kind::Boolean: case ArrayItem::Kind::Error:
        *p++ = item.kind == ArrayItem::Kind::Boolean ? biff::kArrayBool : biff::kArrayError;
        *p++ = item.code;
        for (int b = 0; b < 7; ++b) p[b] = 0;
        break;
    }
  }
  const Added added = Add(OpKind::Array, at, biff::kSizeArray, biff::kActualSizeArray);
  added.op.target = array;
  added.op.cls = Classify(ArgClass::Array, place);
  added.bytes[0] = biff::WithClass(biff::kPtgArray, added.op.cls);
  for (int b = 1; b < 8; ++b) added.bytes[b] = 0;
  return Last();
}

uint32_t Builder::Name(TextSpan name, uint32_t at, Place place) {
  const Added a = Add(OpKind::Name, at, biff::kSizeName, biff::kSizeName);
  a.op.text = name;
  a.op.cls = Classify(ArgClass::Reference, place);
  a.bytes[0] = biff::WithClass(biff::kPtgName, a.op.cls);  // the index follows when the checks find it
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
    const Added a = Add(OpKind::Name, at, biff::kSizeName, biff::kSizeName);
    a.op.text = name;
    a.op.cls = PtgClass::Reference;
    a.bytes[0] = biff::kPtgName;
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
  const auto attr = [&](OpKind kind, uint8_t code) {
    uint8_t* p = Add(kind, call.at, biff::kSizeAttr, biff::kSizeAttr).bytes;
    p[0] = biff::kPtgAttr;
    p[1] = code;
    Put16(p + 2, 0);  // the jump, when its end is known
    return Last();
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
    Add(OpKind::Choose, call.at, 0, 0);  // written when the choices are counted
    call.attr = Last();
  } else {
    scratch_.skips.push_back(attr(OpKind::Skip, biff::kAttrSkip));
  }
}

uint32_t Builder::EndCall(Call& call, Place place) {
  const FunctionInfo* f = call.function;
  const int count = static_cast<int>(call.count);
  if (f == nullptr) {
    // Faults found after the name's lookup, which they need.
    if (call.count + 1 > biff::kMaxArguments)
      Fault(call.checks + 1, {Check::Kind::UserArguments, call.at});
    const Added a = Add(OpKind::UserCall, call.at, biff::kSizeFuncVar, biff::kSizeFuncVar);
    a.op.count = static_cast<uint16_t>(call.count);
    a.op.cls = Classify(ArgClass::Value, place);
    a.bytes[0] = biff::WithClass(biff::kPtgFuncVar, a.op.cls);
    a.bytes[1] = static_cast<uint8_t>(call.count + 1);
    Put16(a.bytes + 2, biff::kUserDefinedFunction);
    return Last();
  }
  const bool fits = count >= f->min_args && count <= f->max_args;
  if (!fits) Fault(call.checks, {Check::Kind::ArgumentCount, call.at, call.count, f});
  if (fits && f->is_volatile) program_.is_volatile = true;
  if (fits && f->index == kChoose) WriteChoose(call);
  const size_t size = CallSize(*f, call.count);
  const Added a = Add(OpKind::Call, call.at, size, size);
  a.op.function = f;
  a.op.count = static_cast<uint16_t>(count);
  a.op.cls = Classify(f->result, place);
  if (IsAttrSum(*f, call.count)) {
    a.bytes[0] = biff::kPtgAttr;
    a.bytes[1] = biff::kAttrSum;
    Put16(a.bytes + 2, 0);
  } else if (f->fixed_count()) {
    a.bytes[0] = biff::WithClass(biff::kPtgFunc, a.op.cls);
    Put16(a.bytes + 1, f->index);
  } else {
    a.bytes[0] = biff::WithClass(biff::kPtgFuncVar, a.op.cls);
    a.bytes[1] = static_cast<uint8_t>(count);
    Put16(a.bytes + 2, f->index);
  }
  const uint32_t i = Last();
  if (call.jumps) {
    // Each tAttrSkip jumps past the call, less one byte.
    std::vector<uint32_t>& skips = scratch_.skips;
    const size_t end = program_.rgce.size();
    for (size_t k = call.skips; k < skips.size(); ++k) {
      Op& skip = program_.ops[skips[k]];
      skip.target = i + 1;
      Put16(&program_.rgce[skip.offset + 2], static_cast<uint16_t>(end - skip.offset - skip.size - 1));
    }
    skips.resize(call.skips);
    scratch_.choices.resize(call.choices);
  }
  return i;
}

// tAttrChoose, now that the choices are known, goes in before them: the
// count, then the offset of each choice and of the call (for an index out of
// range) from the offsets' start.
void Builder::WriteChoose(const Call& call) {
  std::vector<Op>& ops = program_.ops;
  Op& choose = ops[call.attr];
  const auto choices = static_cast<uint16_t>(call.count - 1);
  choose.count = choices;
  choose.size = static_cast<uint16_t>(biff::SizeOfChoose(choices));
  actual_ += choose.size;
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
  jumps.push_back(static_cast<uint32_t>(ops.size()));  // the call, which comes next
  Put16(p + 4 + 2 * choices, static_cast<uint16_t>(program_.rgce.size() - table));
}

ExpressionSize Builder::Finish(std::u16string_view text) {
  std::vector<Op>& ops = program_.ops;
  const CompileContext& context = context_;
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
        uint8_t* p = &program_.rgce[op.offset + 1];
        for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(found.index >> (8 * b));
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
  const ExpressionSize size = SizeOf(program_);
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
