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

// A numeric text as a 16-bit integer; error 6 when the value lies outside
// -32,768..32,767. A fraction is rounded half to even.
int16_t NumericToInt16(std::u16string_view text);

}  // namespace brindle
