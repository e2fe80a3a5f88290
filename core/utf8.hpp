// Checking UTF-8 that arrives in pieces, and decoding it into a string that
// is reused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// The length of the longest prefix of `s` that is valid UTF-8, as ToUtf16
// reads it. When it ends at a sequence that more bytes could complete,
// `cut_short` is set.
size_t ValidUtf8Prefix(std::string_view s, bool& cut_short) noexcept;

// ToUtf16 into `out`, keeping its storage: false for invalid UTF-8, which
// leaves unspecified text in `out`; running out of memory raises error 7.
bool AssignUtf16(std::u16string& out, std::string_view utf8);

}  // namespace brindle
