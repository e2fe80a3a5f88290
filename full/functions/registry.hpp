// Finding a built-in function by name or by index, across the families.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "full/functions/function.hpp"

namespace brindle::full {

namespace function_names {

static_assert(std::endian::native == std::endian::little, "names are loaded from memory as little-endian words");

// Four UTF-16 code units, the first in the low bits, to four bytes in
// ASCII upper case ("a" to "z" lose 32); `wide` gains the bits above 127.
constexpr uint32_t UpperBytes(uint64_t w, uint64_t& wide) noexcept {
  wide |= w & 0xFF80FF80FF80FF80ull;
  const uint64_t from_a = w + 0x001F001F001F001Full;  // bit 7 set from "a" (0x61) on
  const uint64_t past_z = w + 0x0005000500050005ull;  // bit 7 set from "{" (0x7B) on
  w ^= ((from_a ^ past_z) & 0x0080008000800080ull) >> 2;
  w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>(w | (w >> 16));
}

// The packed word of a name of 1 to 8 characters, four characters at a
// time, reading nothing past its end: the last four end at its end, shifted
// into place. `wide` gains the bits of any character that is not ASCII.
// Any other character than a letter is kept as it is, so that a name
// holding one matches no function.
inline uint64_t ShortWord(const char16_t* s, size_t n, uint64_t& wide) noexcept {
  uint64_t first = 0, last = 0;
  if (n - 4 <= 4) {  // 4 to 8: the first four and the last four, overlapping
    std::memcpy(&first, s, 8);
    std::memcpy(&last, s + n - 4, 8);
    return UpperBytes(first, wide) | uint64_t{UpperBytes(last, wide)} << (8 * (n - 4));
  }
  // 1 to 3: the first, the middle and the last, which are the same
  // characters again where there are fewer.
  first = s[0] | uint64_t{s[n / 2]} << (8 * (n & 2)) | uint64_t{s[n - 1]} << (16 * (n - 1));
  return UpperBytes(first, wide);
}

// The built-in functions of 1 to 8 characters, by the word of their name
// alone (which is the name: no name holds a NUL), so that the usual lookup
// hashes one word and compares one, inline. A free slot holds a word no
// name gives (ASCII bytes are below 0x80).
inline constexpr int kShortBits = 11;
inline constexpr uint64_t kFreeWord = ~uint64_t{0};
struct ShortSlot {
  uint64_t word = kFreeWord;
  const FunctionInfo* function = nullptr;
};
constexpr size_t ShortHome(uint64_t word) noexcept {
  return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - kShortBits));
}
// The slots, once the tables are built (by the first lookup out of line).
extern std::atomic<const ShortSlot*> short_slots;
// Any name, through the tables of every name.
const FunctionInfo* FindOutOfLine(std::u16string_view name) noexcept;

}  // namespace function_names

// The function of that name, without regard to case; null when BIFF8 has
// none.
inline const FunctionInfo* FindFunction(std::u16string_view name) noexcept {
  using namespace function_names;
  const size_t n = name.size();
  const ShortSlot* slots = short_slots.load(std::memory_order_acquire);
  if (n - 1 >= 8 || slots == nullptr) [[unlikely]] return FindOutOfLine(name);
  uint64_t wide = 0;
  const uint64_t word = ShortWord(name.data(), n, wide);
  if (wide != 0) return nullptr;
  for (size_t slot = ShortHome(word);; slot = (slot + 1) & ((size_t{1} << kShortBits) - 1)) {
    const ShortSlot& s = slots[slot];
    // The size tells a name from the same one with NULs after it.
    if (s.word == word) return s.function->name.size() == n ? s.function : nullptr;
    if (s.word == kFreeWord) return nullptr;
  }
}
const FunctionInfo* FindFunction(std::string_view name) noexcept;
// The function of that index; null for an index the table leaves free.
const FunctionInfo* FunctionAt(uint16_t index) noexcept;
// Every function, in order of index.
std::span<const FunctionInfo* const> AllFunctions() noexcept;

// Whether the name (any case) is that of a function that spreadsheet
// programs added after BIFF8, or that BIFF8 has only as an add-in
// ("IFERROR", "SUMIFS", "EDATE"): a call of one is not a built-in call.
bool IsLaterFunction(std::u16string_view name) noexcept;

}  // namespace brindle::full
