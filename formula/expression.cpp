// The parsed expression: cce, then one BIFF8 token per RPN item.
#include <bit>
#include <cstring>

#include "brindle/formula.hpp"
#include "core/case.hpp"
#include "core/numeric.hpp"
#include "core/raise.hpp"
#include "formula/expression.hpp"
#include "parse/parse_buffer.hpp"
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
  for (const FunctionToken& f : kFunctions)
    if (EqualNoCase(name, f.name)) return f;
  // A part of the function list that names no function ("E", "AVER").
  Raise(ErrorNumber::InvalidArgument);
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint8_t OperatorCode(char16_t c) {
  switch (c) {
    case u'+': return 0x03;
    case u'-': return 0x04;
    case u'*': return 0x05;
    case u'/': return 0x06;
    case u'^': return 0x07;
    default: return 0;
  }
}

}  // namespace

size_t Formula::SerializeExpression(uint8_t* area) const {
  ParseBuffer buffer(formula_.size());
  TokenList tokens(buffer.chars, buffer.spans);
  Tokenize(formula_, tokens);
  ReversePolishNotation converter;
  uint16_t* const parens = display_parens_ ? buffer.parens : nullptr;
  const size_t items = converter.ConvertToRPN(tokens, buffer.items, parens, buffer.groups);

  size_t position = 2;
  // A token's bytes are made first, then checked against the limit.
  const auto write = [&](const uint8_t (&bytes)[16], size_t n) {
    if (position + n > kExpressionLimit) Raise(ErrorNumber::SubscriptOutOfRange);
    std::memcpy(area + position, bytes, sizeof bytes);  // the buffer has room beyond the limit
    position += n;
  };
  const auto paren = [&] {
    if (position + 1 > kExpressionLimit) Raise(ErrorNumber::SubscriptOutOfRange);
    area[position++] = kPtgParen;
  };

  for (size_t i = 0; i < items; ++i) {
    const std::u16string_view t = tokens[buffer.items[i]];
    const uint16_t bits = tokens.bits(buffer.items[i]);
    uint8_t token[16] = {};
    size_t n = 0;
    if (tokens.kind(buffer.items[i]) != 0) {
      // An operator: neither a number, nor a function call, nor a reference.
      token[0] = OperatorCode(t[0]);
      n = 1;
    } else if ((bits & ~kNumericBits) == 0 && IsNumeric(t)) {
      if (t.find(u'.') != std::u16string_view::npos) {
        const uint64_t pattern = std::bit_cast<uint64_t>(NumericToDouble(t));
        token[0] = kPtgNum;
        for (int k = 0; k < 8; ++k) token[1 + k] = static_cast<uint8_t>(pattern >> (8 * k));
        n = 9;
      } else {
        token[0] = kPtgInt;
        Put16(token + 1, static_cast<uint16_t>(NumericToInt16(t)));
        n = 3;
      }
    } else if (const std::u16string_view name = (bits & kHasParen) ? FunctionName(t) : kNoFunction;
               InFunctionList(name)) {
      const FunctionToken& function = ChooseFunction(name);
      Referencer referencer;
      referencer.ExternSheet(extern_sheet_.get());
      const PtgBytes argument = referencer.Serialize(t, bits);
      std::memcpy(token, argument.data.data(), argument.size);
      std::memcpy(token + argument.size, function.bytes, 4);
      n = argument.size + 4u;
    } else if (t.size() > 1) {
      Referencer referencer;
      referencer.ExternSheet(extern_sheet_.get());
      const PtgBytes reference = referencer.Serialize(t, bits);
      std::memcpy(token, reference.data.data(), reference.size);
      n = reference.size;
    }
    // Any other single character writes nothing.
    write(token, n);
    if (parens != nullptr)
      for (uint16_t k = 0; k < parens[i]; ++k) paren();
  }
  Put16(area, static_cast<uint16_t>(position - 2));
  return position;
}

}  // namespace brindle
