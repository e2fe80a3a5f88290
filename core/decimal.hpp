// Decimal digits of a 16-bit or 32-bit value, written into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindle {

// Writes `value` with at least `min_digits` digits (zero-padded on the left)
// and a leading "-" when negative; returns the length (at most 11).
inline size_t WriteDecimal(int32_t value, size_t min_digits, char16_t* out) noexcept {
  size_t n = 0;
  uint32_t v = static_cast<uint32_t>(value);
  if (value < 0) {
    out[n++] = u'-';
    v = 0u - v;
  }
  char16_t digits[10];
  size_t d = 0;
  do {
    digits[d++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (size_t pad = d; pad < min_digits; ++pad) out[n++] = u'0';
  while (d > 0) out[n++] = digits[--d];
  return n;
}

}  // namespace brindle
