// Checked 16-bit signed arithmetic. Rows, columns, positions, counts, levels
// and stack tops are 16-bit values: a step that leaves -32,768..32,767 raises
// the overflow error instead of wrapping around.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/raise.hpp"

namespace brindle {

constexpr int16_t Int16(int64_t value) {
  if (value < INT16_MIN || value > INT16_MAX) Raise(ErrorNumber::Overflow);
  return static_cast<int16_t>(value);
}

constexpr int16_t Add16(int16_t a, int32_t b) { return Int16(int64_t{a} + b); }
constexpr int16_t Sub16(int16_t a, int32_t b) { return Int16(int64_t{a} - b); }
constexpr int16_t Mul16(int16_t a, int16_t b) { return Int16(int64_t{a} * b); }

// A 1-based text position narrowed to 16 bits, from a 0-based index.
constexpr int16_t Position16(size_t index) {
  if (index >= static_cast<size_t>(INT16_MAX)) Raise(ErrorNumber::Overflow);
  return static_cast<int16_t>(index + 1);
}

// The first occurrence of c in s (0-based, or npos), where the search result
// is held as a 16-bit 1-based position: one beyond `last_position` is error 6.
inline size_t Find16(std::u16string_view s, char16_t c, size_t last_position = INT16_MAX) {
  const size_t p = s.find(c);
  if (p != std::u16string_view::npos && p + 1 > last_position) Raise(ErrorNumber::Overflow);
  return p;
}

// The low 16 bits of a value, for the few fields defined that way.
constexpr uint16_t Low16(int64_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

}  // namespace brindle
