// UTF-8 and UTF-16 conversions for the text that crosses the API.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// Strict: invalid UTF-8 (bad sequences, overlong forms, surrogates, values
// above U+10FFFF) raises error 5.
std::u16string ToUtf16(std::string_view utf8);
// Lenient: each invalid sequence becomes U+FFFD.
std::u16string ToUtf16Lenient(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
void AppendUtf8(std::string& out, std::u16string_view utf16);

}  // namespace brindle
