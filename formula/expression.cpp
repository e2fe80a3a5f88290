// The parsed expression: cce, then one BIFF8 token per RPN item.
#include <array>
#include <bit>
#include <cstring>

#include "brindle/formula.hpp"
#include "core/case.hpp"
#include "core/numeric.hpp"
#include "core/raise.hpp"
#include "formula/expression.hpp"
#include "formula/scan.hpp"
#include "parse/parse_buffer.hpp"
#include "parse/rpn.hpp"
#include "reference/referencer.hpp"

namespace brindle {
namespace {

struct FunctionToken {
  std::u16string_view name;
  uint8_t bytes[4];
};

// tAttrSum for SUM of one argument; ptgFuncVarV with one argument for
// AVERAGE (function 5) and COUNT (function 0).
constexpr FunctionToken kFunctions[] = {
    {u"SUM", {0x19, 0x10, 0x00, 0x00}},
    {u"AVERAGE", {0x42, 0x01, 0x05, 0x00}},
    {u"COUNT", {0x42, 0x01, 0x00, 0x00}},
};

const FunctionToken& ChooseFunction(std::u16string_view name) {
  const size_t i = name.size() == 3 ? 0 : name.size() == 7 ? 1 : name.size() == 5 ? 2 : std::size(kFunctions);
  if (i < std::size(kFunctions) && EqualNoCase(name, kFunctions[i].name)) return kFunctions[i];
  // A part of the function list that names no function ("E", "AVER").
  Raise(ErrorNumber::InvalidArgument);
}

// ptgAdd, ptgSub, ptgMul, ptgDiv and ptgPower.
uint8_t OperatorCode(char16_t c) {
  static constexpr auto kCodes = [] {
    std::array<uint8_t, 128> t{};
    t['+'] = 0x03;
    t['-'] = 0x04;
    t['*'] = 0x05;
    t['/'] = 0x06;
    t['^'] = 0x07;
    return t;
  }();
  return kCodes[c & 0x7F];
}

// Writes the tokens of RPN items into the working area. A token's bytes are
// made first, in place (the area has room past its limit), and then checked
// against the limit.
class ExpressionWriter {
 public:
  ExpressionWriter(uint8_t* area, ExternSheetObject* sheets) noexcept : area_(area), sheets_(sheets) {}

  void Item(const Token& t) { Commit(Encode(t, area_ + position_)); }
  // Operands already read.
  void Item(ReadNumber n) { Commit(EncodeInt(n.value, area_ + position_)); }
  void Item(const ReadDecimal& d) {
    Commit(EncodeDouble(d.exact ? d.value : NumericToDouble(d.text), area_ + position_));
  }
  void Item(const ReadReference& r) { Commit(Reference(r, area_ + position_)); }
  void Item(const ReadCall& call) {
    uint8_t* const out = area_ + position_;
    const size_t n = Reference(call.argument, out);
    std::memcpy(out + n, kFunctions[call.function].bytes, 4);
    Commit(n + 4);
  }
  void Operator(char16_t op) {
    area_[position_] = OperatorCode(op);
    Commit(1);
  }
  // Both codes are written, and n of them kept.
  void Operators(char16_t first, char16_t second, size_t n) {
    area_[position_] = OperatorCode(first);
    area_[position_ + 1] = OperatorCode(second);
    Commit(n);
  }
  void Paren() {
    area_[position_] = kPtgParen;
    Commit(1);
  }
  size_t Finish() {
    const auto cce = static_cast<uint16_t>(position_ - 2);
    area_[0] = static_cast<uint8_t>(cce & 0xFF);
    area_[1] = static_cast<uint8_t>(cce >> 8);
    return position_;
  }

 private:
  void Commit(size_t n) {
    if (position_ + n > kExpressionLimit) Raise(ErrorNumber::SubscriptOutOfRange);
    position_ += n;
  }

  // The bytes of a number, a function call or a reference; none for any
  // other single character.
  size_t Encode(const Token& token, uint8_t* out) {
    const std::u16string_view t = token.text;
    if (token.bits == kHasDigit && t.size() <= 5) {
      // Digits only: a number without "." that fits the fast conversion.
      uint32_t v = 0;
      for (const char16_t c : t) v = v * 10 + (c - u'0');
      return EncodeInt(v, out);
    }
    if ((token.bits & ~kNumericBits) == 0 && IsNumeric(t)) {
      if (token.bits & kHasPoint) return EncodeDouble(NumericToDouble(t), out);
      return PutInt(static_cast<uint16_t>(NumericToInt16(t)), out);
    }
    if (token.bits & kIsCall) {
      const FunctionToken& function = ChooseFunction(FunctionName(t));
      const size_t n = Reference(token, out);
      std::memcpy(out + n, function.bytes, 4);
      return n + 4;
    }
    return t.size() > 1 ? Reference(token, out) : 0;
  }

  size_t Reference(const ReadReference& r, uint8_t* out) {
    Referencer referencer;
    referencer.ExternSheet(sheets_);
    return referencer.Serialize(r, out);
  }

  static size_t EncodeDouble(double v, uint8_t* out) noexcept {
    const uint64_t pattern = std::bit_cast<uint64_t>(v);
    out[0] = kPtgNum;
    for (int k = 0; k < 8; ++k) out[1 + k] = static_cast<uint8_t>(pattern >> (8 * k));
    return 9;
  }

  static size_t EncodeInt(uint32_t v, uint8_t* out) {
    if (v > 32767) Raise(ErrorNumber::Overflow);
    return PutInt(static_cast<uint16_t>(v), out);
  }

  static size_t PutInt(uint16_t v, uint8_t* out) noexcept {
    out[0] = kPtgInt;
    out[1] = static_cast<uint8_t>(v & 0xFF);
    out[2] = static_cast<uint8_t>(v >> 8);
    return 3;
  }

  size_t Reference(const Token& token, uint8_t* out) {
    Referencer referencer;
    referencer.ExternSheet(sheets_);
    return referencer.Serialize(token.text, token.bits, out);
  }

  uint8_t* const area_;
  ExternSheetObject* const sheets_;
  size_t position_ = 2;
};

// Passes the RPN items of a converted token list to the writer.
void WriteItems(ExpressionWriter& writer, const Token* items, const uint16_t* parens, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (items[i].kind != 0) {
      writer.Operator(items[i].kind);
    } else {
      writer.Item(items[i]);
    }
    if (parens != nullptr)
      for (uint16_t k = 0; k < parens[i]; ++k) writer.Paren();
  }
}

}  // namespace

size_t WriteExpressionInSteps(std::u16string_view text, ExternSheetObject* sheets, bool display_parens,
                              uint8_t* area) {
  ParseBuffer buffer(text.size());
  TokenList tokens(buffer.chars, buffer.spans);
  Tokenize(text, tokens);
  uint16_t* const parens = display_parens ? buffer.parens : nullptr;
  const size_t count = ReversePolishNotation().ConvertToRPN(tokens, buffer.items, parens, buffer.groups);
  ExpressionWriter writer(area, sheets);
  WriteItems(writer, buffer.items, parens, count);
  return writer.Finish();
}

size_t WriteExpressionStreaming(const std::u16string& text, ExternSheetObject* sheets, bool display_parens,
                                uint8_t* area) {
  if (text.size() > kStreamingLimit) Raise(ErrorNumber::SubscriptOutOfRange);
  char16_t kept[kStreamingLimit];
  uint32_t groups[kStreamingLimit];
  ExpressionWriter writer(area, sheets);
  RpnStream<ExpressionWriter> stream(writer, display_parens, groups);
  ScanInto(text, kept, stream);
  stream.Finish();
  return writer.Finish();
}

size_t Formula::SerializeExpression(uint8_t* area) const {
  return formula_.size() <= kStreamingLimit
             ? WriteExpressionStreaming(formula_, extern_sheet_.get(), display_parens_, area)
             : WriteExpressionInSteps(formula_, extern_sheet_.get(), display_parens_, area);
}

}  // namespace brindle
