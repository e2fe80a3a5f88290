// The parsed expression: cce, then one BIFF8 token per RPN item.
#include <bit>
#include <cstring>

#include "brindle/formula.hpp"
#include "core/case.hpp"
#include "core/numeric.hpp"
#include "core/raise.hpp"
#include "formula/expression.hpp"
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
  const TokenList tokens = Tokenize(formula_);
  ReversePolishNotation converter;
  std::vector<uint16_t> parens;
  const RpnList rpn = display_parens_ ? converter.ConvertToRPN(tokens, parens) : converter.ConvertToRPN(tokens);

  size_t position = 2;
  const auto write = [&](const uint8_t* bytes, size_t n) {
    if (position + n > kExpressionLimit) Raise(ErrorNumber::SubscriptOutOfRange);
    std::memcpy(area + position, bytes, n);
    position += n;
  };

  for (size_t i = 0; i < rpn.size(); ++i) {
    const std::u16string_view t = rpn[i];
    uint8_t token[16];
    size_t n = 0;
    if (IsNumeric(t)) {
      if (t.find(u'.') != std::u16string_view::npos) {
        const double v = NumericToDouble(t);
        token[0] = kPtgNum;
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k) token[1 + k] = static_cast<uint8_t>(bits >> (8 * k));
        n = 9;
      } else {
        const int16_t v = NumericToInt16(t);
        token[0] = kPtgInt;
        Put16(token + 1, static_cast<uint16_t>(v));
        n = 3;
      }
    } else if (const std::u16string_view name = FunctionName(t); InFunctionList(name)) {
      const FunctionToken& function = ChooseFunction(name);
      Referencer referencer;
      referencer.ExternSheet(extern_sheet_.get());
      const PtgBytes argument = referencer.Serialize(t);
      std::memcpy(token, argument.data.data(), argument.size);
      std::memcpy(token + argument.size, function.bytes, 4);
      n = argument.size + 4u;
    } else if (t.size() > 1) {
      Referencer referencer;
      referencer.ExternSheet(extern_sheet_.get());
      const PtgBytes reference = referencer.Serialize(t);
      std::memcpy(token, reference.data.data(), reference.size);
      n = reference.size;
    } else if (t.size() == 1) {
      token[0] = OperatorCode(t[0]);
      n = token[0] != 0 ? 1 : 0;  // other single characters write nothing
    }
    write(token, n);
    if (display_parens_)
      for (uint16_t k = 0; k < parens[i]; ++k) write(&kPtgParen, 1);
  }
  Put16(area, static_cast<uint16_t>(position - 2));
  return position;
}

}  // namespace brindle
