// The error every syntax fault of a full-language formula raises, with the
// position of the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brindle::full {

// Raises error 5, "position N: message", N counting the code points of
// `text` up to UTF-16 index `at`, from 1.
[[noreturn]] void SyntaxError(std::u16string_view text, size_t at, std::string_view message);
// Raises `number` with the same kind of description.
[[noreturn]] void PositionedError(int32_t number, std::u16string_view text, size_t at, std::string_view message);

// The code point position (from 1) of UTF-16 index `at`.
size_t CodePointPosition(std::u16string_view text, size_t at) noexcept;

}  // namespace brindle::full
