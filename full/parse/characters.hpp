// What each character of a full-language formula begins: the one table the
// lexer's readers of operands and of operators both dispatch on.
#pragma once

#include <array>
#include <cstdint>

namespace brindle::full {

// What an ASCII character starts; every character from U+0080 on starts a
// word. NUL ends the text, or is a character no formula has.
enum class Starts : uint8_t {
  Nothing, Space, Digit, Word, Dot, String, Error, QuotedSheet, Workbook, Punct, Sign, Group, Array, Compare,
};

inline constexpr auto kStarts = [] {
  std::array<Starts, 128> t{};
  for (const char16_t c : {u' ', u'\t', u'\n', u'\r'}) t[c] = Starts::Space;
  for (char16_t c = u'0'; c <= u'9'; ++c) t[c] = Starts::Digit;
  for (char16_t c = u'a'; c <= u'z'; ++c) t[c] = t[c - 32] = Starts::Word;
  for (const char16_t c : {u'_', u'\\', u'$'}) t[c] = Starts::Word;
  t[u'.'] = Starts::Dot;
  t[u'"'] = Starts::String;
  t[u'#'] = Starts::Error;
  t[u'\''] = Starts::QuotedSheet;
  t[u'['] = Starts::Workbook;
  for (const char16_t c : {u'*', u'/', u'^', u'&', u'%', u'=', u':', u',', u';', u')', u'}'}) t[c] = Starts::Punct;
  t[u'+'] = t[u'-'] = Starts::Sign;
  t[u'('] = Starts::Group;
  t[u'{'] = Starts::Array;
  t[u'<'] = t[u'>'] = Starts::Compare;
  return t;
}();

constexpr Starts StartOf(char16_t c) noexcept { return c >= 0x80 ? Starts::Word : kStarts[c]; }

// Whether a character so classed begins an operand (a "." only before a
// digit, which its reader checks).
constexpr bool StartsOperand(Starts s) noexcept {
  switch (s) {
    case Starts::Digit: case Starts::Word: case Starts::Dot: case Starts::String: case Starts::Error:
    case Starts::QuotedSheet: case Starts::Group: case Starts::Array:
      return true;
    default: return false;
  }
}

// The spaces of the table as bits, all below U+0040: tested without a branch.
inline constexpr uint64_t kSpaceBits = [] {
  uint64_t bits = 0;
  for (size_t c = 0; c < 128; ++c)
    if (kStarts[c] == Starts::Space) bits |= uint64_t{1} << c;
  return bits;
}();

constexpr bool IsSpace(char16_t c) noexcept { return (c < 64) & (kSpaceBits >> (c & 63) & 1); }

}  // namespace brindle::full
