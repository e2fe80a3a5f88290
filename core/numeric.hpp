// The numeric test and the conversions of numeric text, shared by the encoder
// and the evaluator. "." is always the decimal point, whatever the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace brindle {

// True when the whole text is a number: an optional sign, ASCII digits with at
// most one ".", at least one digit, and an optional exponent [eE][+-]?digits.
bool IsNumeric(std::u16string_view text) noexcept;

// The correctly rounded double of a numeric text. A value too large for a
// double raises error 6; one too small gives 0 or a subnormal.
double NumericToDouble(std::u16string_view text);

// The value of a plain decimal read as its digits without the point, m, and
// the number of digits after the point: exact as m over a power of ten when
// m has at most 15 significant digits, and one IEEE division then rounds
// correctly. False when it is not exact so (convert the text instead).
inline bool ExactDecimal(uint64_t m, int significant_digits, int fraction_digits, double& out) noexcept {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (significant_digits > 15 || fraction_digits > 22) return false;
  out = static_cast<double>(m) / kPow10[fraction_digits];
  return true;
}

// A numeric text as a 16-bit integer; error 6 when the value lies outside
// -32,768..32,767. A fraction is rounded half to even.
int16_t NumericToInt16(std::u16string_view text);

}  // namespace brindle
