// Comparisons without regard to case: Unicode simple case folding applied to
// each UTF-16 code unit (ASCII is the fast path).
#pragma once

#include <string>
#include <string_view>

namespace brindle {

char16_t FoldSlow(char16_t c) noexcept;
char16_t UpperSlow(char16_t c) noexcept;

inline char16_t FoldCase(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return FoldSlow(c);
}

// The simple upper-case mapping; a character without one stays as it is.
inline char16_t UpperCase(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return UpperSlow(c);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) noexcept;

void AppendFolded(std::u16string& out, std::u16string_view s);

}  // namespace brindle
