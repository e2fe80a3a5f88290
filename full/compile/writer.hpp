// The token writer of the full language: a Program to BIFF8's rgce and the
// data of its array constants, which follows rgce in the record; and the
// sizes of tokens, by which the compiler lays them out as it writes them.
#pragma once

#include <cstddef>
#include <cstdint>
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
constexpr bool IsIntToken(double v) noexcept {
  return v >= 0 && v <= 65535 && static_cast<double>(static_cast<uint32_t>(v)) == v;
}
// Characters above U+00FF make a string UTF-16.
constexpr bool IsWide(std::u16string_view s) noexcept {
  for (const char16_t c : s)
    if (c > 0xFF) return true;
  return false;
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
constexpr size_t ArrayItemSize(ArrayItem::Kind kind, std::u16string_view text) noexcept {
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
