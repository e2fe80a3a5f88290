#include "full/compile/writer.hpp"

#include <bit>
#include <cmath>

#include "biff/ptg.hpp"
#include "brindle/error.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {
namespace {

using namespace biff;

class Out {
 public:
  explicit Out(uint8_t* p) noexcept : p_(p) {}
  void Byte(uint8_t b) noexcept { *p_++ = b; }
  void Word(uint16_t w) noexcept {
    p_[0] = static_cast<uint8_t>(w & 0xFF);
    p_[1] = static_cast<uint8_t>(w >> 8);
    p_ += 2;
  }
  void Dword(uint32_t d) noexcept {
    Word(static_cast<uint16_t>(d & 0xFFFF));
    Word(static_cast<uint16_t>(d >> 16));
  }
  void Double(double v) noexcept {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int k = 0; k < 8; ++k) p_[k] = static_cast<uint8_t>(bits >> (8 * k));
    p_ += 8;
  }
  void Zeros(size_t n) noexcept {
    for (size_t k = 0; k < n; ++k) Byte(0);
  }
  // The flags byte and the characters of a string: 8-bit when every
  // character fits, else UTF-16.
  void Chars(std::u16string_view s) noexcept {
    const bool wide = IsWide(s);
    Byte(wide ? 1 : 0);
    for (const char16_t c : s) {
      if (wide)
        Word(c);
      else
        Byte(static_cast<uint8_t>(c));
    }
  }

 private:
  uint8_t* p_;
};

uint16_t ColumnField(const CellField& f) noexcept {
  return static_cast<uint16_t>(f.column | (f.row_relative ? kRowRelative : 0) |
                               (f.column_relative ? kColumnRelative : 0));
}

}  // namespace

size_t TokenSize(const Program& program, const Op& op) noexcept {
  switch (op.kind) {
    case OpKind::Number: return IsIntToken(op.number) ? kSizeInt : kSizeNum;
    case OpKind::String: {
      const std::u16string_view s = program.Text(op.text);
      return SizeOfStr(s.size(), IsWide(s));
    }
    case OpKind::Boolean: return kSizeBool;
    case OpKind::Error: return kSizeErr;
    case OpKind::Array: return kSizeArray;
    case OpKind::Reference: return ReferenceSize(program.references[op.target]);
    case OpKind::Name: return kSizeName;
    case OpKind::Missing: case OpKind::Unary: case OpKind::Binary: case OpKind::Paren: return kSizeOperator;
    case OpKind::Call: return CallSize(*op.function, op.count);
    case OpKind::UserCall: return kSizeFuncVar;
    case OpKind::If: case OpKind::Skip: return kSizeAttr;
    case OpKind::Choose: return SizeOfChoose(op.count);
  }
  return 0;
}

size_t ActualTokenSize(const Program& program, const Op& op) noexcept {
  switch (op.kind) {
    case OpKind::String: return ActualSizeOfStr(op.text.length);
    case OpKind::Array: return kActualSizeArray;
    case OpKind::Reference: return ActualReferenceSize(program.references[op.target]);
    default: return TokenSize(program, op);
  }
}

ExpressionSize SizeOf(const Program& program) noexcept {
  ExpressionSize size;
  if (program.is_volatile) size.tokens = kSizeAttr;
  for (const Op& op : program.ops) size.tokens += op.size;
  for (const ArrayConstant& a : program.arrays) {
    size.extra += 3;
    for (uint32_t k = 0; k < uint32_t{a.rows} * a.columns; ++k) {
      const ArrayItem& item = program.array_items[a.first + k];
      size.extra += ArrayItemSize(item.kind, program.Text(item.text));
    }
  }
  return size;
}

void Relayout(Program& program) noexcept {
  size_t at = 0;
  for (Op& op : program.ops) {
    op.size = static_cast<uint16_t>(TokenSize(program, op));
    op.offset = static_cast<uint16_t>(at);
    at += op.size;
  }
}

void WriteTokens(const Program& program, ExternSheetObject* sheets, std::u16string_view text, uint8_t* out) {
  const std::vector<Op>& ops = program.ops;
  // Where an operation's token starts (the one past the last: where rgce
  // ends), for the offsets of IF and CHOOSE.
  const size_t end = ops.empty() ? 0 : ops.back().offset + ops.back().size;
  const auto start = [&](uint32_t op) -> size_t { return op < ops.size() ? ops[op].offset : end; };

  Out o(out);
  if (program.is_volatile) {
    o.Byte(kPtgAttr);
    o.Byte(kAttrVolatile);
    o.Word(0);
  }
  for (const Op& op : ops) {
    switch (op.kind) {
      case OpKind::Number:
        if (op.size == kSizeInt) {
          o.Byte(kPtgInt);
          o.Word(static_cast<uint16_t>(op.number));
        } else {
          o.Byte(kPtgNum);
          o.Double(op.number);
        }
        break;
      case OpKind::String: {
        const std::u16string_view s = program.Text(op.text);
        o.Byte(kPtgStr);
        o.Byte(static_cast<uint8_t>(s.size()));
        o.Chars(s);
        break;
      }
      case OpKind::Boolean: o.Byte(kPtgBool); o.Byte(op.code); break;
      case OpKind::Error: o.Byte(kPtgErr); o.Byte(op.code); break;
      case OpKind::Missing: o.Byte(kPtgMissArg); break;
      case OpKind::Array: o.Byte(WithClass(kPtgArray, op.cls)); o.Zeros(7); break;
      case OpKind::Reference: {
        const Reference& r = program.references[op.target];
        if (r.has_sheets) {
          if (sheets == nullptr)
            PositionedError(static_cast<int32_t>(ErrorNumber::ObjectNotSet), text, op.position,
                            "a sheet-qualified reference needs an extern-sheet object");
          const int32_t xti = sheets->XtiIndex(program.Text(r.first_sheet), program.Text(r.last_sheet));
          o.Byte(WithClass(r.area ? kPtgArea3d : kPtgRef3d, op.cls));
          o.Word(static_cast<uint16_t>(static_cast<uint32_t>(xti) & 0xFFFF));
        } else {
          o.Byte(WithClass(r.area ? kPtgArea : kPtgRef, op.cls));
        }
        if (r.area) {
          o.Word(r.first.row);
          o.Word(r.last.row);
          o.Word(ColumnField(r.first));
          o.Word(ColumnField(r.last));
        } else {
          o.Word(r.first.row);
          o.Word(ColumnField(r.first));
        }
        break;
      }
      case OpKind::Name: o.Byte(WithClass(kPtgName, op.cls)); o.Dword(op.target); break;
      case OpKind::Unary: case OpKind::Binary: o.Byte(op.code); break;
      case OpKind::Paren: o.Byte(kPtgParen); break;
      case OpKind::Call:
        if (IsAttrSum(*op.function, op.count)) {
          o.Byte(kPtgAttr);
          o.Byte(kAttrSum);
          o.Word(0);
        } else if (op.function->fixed_count()) {
          o.Byte(WithClass(kPtgFunc, op.cls));
          o.Word(op.function->index);
        } else {
          o.Byte(WithClass(kPtgFuncVar, op.cls));
          o.Byte(static_cast<uint8_t>(op.count));
          o.Word(op.function->index);
        }
        break;
      case OpKind::UserCall:
        o.Byte(WithClass(kPtgFuncVar, op.cls));
        o.Byte(static_cast<uint8_t>(op.count + 1));
        o.Word(kUserDefinedFunction);
        break;
      case OpKind::If:
        o.Byte(kPtgAttr);
        o.Byte(kAttrIf);
        o.Word(static_cast<uint16_t>(start(op.target) - op.offset - op.size));
        break;
      case OpKind::Skip:
        o.Byte(kPtgAttr);
        o.Byte(kAttrSkip);
        o.Word(static_cast<uint16_t>(start(op.target) - op.offset - op.size - 1));
        break;
      case OpKind::Choose: {
        o.Byte(kPtgAttr);
        o.Byte(kAttrChoose);
        o.Word(op.count);
        const size_t table = op.offset + 4;
        for (uint32_t k = 0; k <= op.count; ++k) o.Word(static_cast<uint16_t>(start(program.jumps[op.target + k]) - table));
        break;
      }
    }
  }
  for (const ArrayConstant& a : program.arrays) {
    o.Byte(static_cast<uint8_t>(a.columns - 1));
    o.Word(static_cast<uint16_t>(a.rows - 1));
    for (uint32_t k = 0; k < uint32_t{a.rows} * a.columns; ++k) {
      const ArrayItem& item = program.array_items[a.first + k];
      switch (item.kind) {
        case ArrayItem::Kind::Number: o.Byte(kArrayNumber); o.Double(item.number); break;
        case ArrayItem::Kind::String: {
          const std::u16string_view s = program.Text(item.text);
          o.Byte(kArrayString);
          o.Word(static_cast<uint16_t>(s.size()));
          o.Chars(s);
          break;
        }
        case ArrayItem::Kind::Boolean: case ArrayItem::Kind::Error:
          o.Byte(item.kind == ArrayItem::Kind::Boolean ? kArrayBool : kArrayError);
          o.Byte(item.code);
          o.Zeros(7);
          break;
      }
    }
  }
}

}  // namespace brindle::full
