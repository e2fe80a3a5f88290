// The token writer of the full language: a Program to BIFF8's rgce and the
// data of its array constants, which follows rgce in the record; and the
// sizes of tokens, by which the compiler lays them out as it writes them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "biff/ptg.hpp"
#include "brindle/host.hpp"
#include "full/compile/program.hpp"

namespace brindle::full {

struct ExpressionSize {
  size_t tokens = 0;  // rgce, as written: cce
  size_t extra = 0;   // the array data after rgce
};

// A number is ptgInt when an integer from 0 to 65,535, else ptgNum.
// Its value then, else -1; without a branch, since which numbers a formula
// holds is hard to predict: v is converted only in range (0 in its place
// otherwise, by masking its bits).
constexpr int32_t IntTokenValue(double v) noexcept {
  const bool in_range = (v >= 0) & (v <= 65535);
  const double within = std::bit_cast<double>(std::bit_cast<uint64_t>(v) & (uint64_t{0} - in_range));
  const auto whole = static_cast<int32_t>(within);
  const bool integer = in_range & (static_cast<double>(whole) == v);
  return whole | (int32_t{integer} - 1);
}
constexpr bool IsIntToken(double v) noexcept { return IntTokenValue(v) >= 0; }
// Characters above U+00FF make a string UTF-16. Read four at a time,
// nothing past the string: the last four end at its end, and a string of
// fewer is read one character at a time (its second and third character,
// where it has none, read as its first again).
inline bool IsWide(std::u16string_view s) noexcept {
  const size_t n = s.size();
  const char16_t* p = s.data();
  if (n < 4) return n != 0 && (p[0] | p[n > 1 ? 1 : 0] | p[n - 1]) > 0xFF;
  uint64_t any = 0, w;
  for (size_t i = 0; i + 4 < n; i += 4) {
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  std::memcpy(&w, p + n - 4, 8);
  return ((any | w) & 0xFF00FF00FF00FF00ull) != 0;
}
// The tokens of a reference, and what they count toward BIFF8's limit of
// 1,800 bytes (ACTUAL_EXPRESSION_SIZE).
constexpr size_t ReferenceSize(const Reference& r) noexcept {
  return r.has_sheets ? (r.area ? biff::kSizeArea3d : biff::kSizeRef3d) : (r.area ? biff::kSizeArea : biff::kSizeRef);
}
constexpr size_t ActualReferenceSize(const Reference& r) noexcept {
  return r.has_sheets ? (r.area ? biff::kActualSizeArea3d : biff::kActualSizeRef3d)
                      : (r.area ? biff::kActualSizeArea : biff::kActualSizeRef);
}
// SUM of one argument is tAttrSum; a fixed argument count ptgFunc, any
// other ptgFuncVar.
constexpr bool IsAttrSum(const FunctionInfo& f, size_t count) noexcept { return f.index == 4 && count == 1; }
constexpr size_t CallSize(const FunctionInfo& f, size_t count) noexcept {
  return IsAttrSum(f, count) ? biff::kSizeAttr : f.fixed_count() ? biff::kSizeFunc : biff::kSizeFuncVar;
}
// The bytes of one value in the data of an array constant.
inline size_t ArrayItemSize(ArrayItem::Kind kind, std::u16string_view text) noexcept {
  return kind != ArrayItem::Kind::String ? 9 : 4 + text.size() * (IsWide(text) ? 2 : 1);
}

// Gives the token of a Reference, Array or Name operation `cls`.
inline void SetClass(Program& program, Op& op, biff::PtgClass cls) noexcept {
  op.cls = cls;
  program.rgce[op.offset] = biff::WithClass(program.rgce[op.offset], cls);
}

// The sizes of a compiled program.
inline ExpressionSize SizeOf(const Program& program) noexcept {
  return {program.rgce.size() + (program.is_volatile ? biff::kSizeAttr : 0), program.extra.size()};
}

// Writes rgce and then the array data into `out` (SizeOf's tokens + extra
// bytes), asking `sheets` for the XTI index of each sheet span in the order
// of the tokens. A sheet-qualified reference without an extern-sheet object
// raises error 91; an error of the object passes through. `text` is the
// formula, for the position in messages.
void WriteTokens(const Program& program, ExternSheetObject* sheets, std::u16string_view text, uint8_t* out);

}  // namespace brindle::full
