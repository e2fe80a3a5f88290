#include "reference/referencer.hpp"

#include "core/int16.hpp"
#include "parse/tokenize.hpp"
#include "reference/cell_name.hpp"

namespace brindle {
namespace {

// A "(", "!" or ":" found at position 32,767 or later (from 1) is error 6.
constexpr size_t kLastPosition = INT16_MAX - 1;

}  // namespace

PtgBytes Referencer::Serialize(std::u16string_view reference) {
  PtgBytes bytes{};
  bytes.size = static_cast<uint8_t>(Serialize(reference, BitsOf(reference), bytes.data.data()));
  return bytes;
}

size_t Referencer::Serialize(std::u16string_view reference, uint16_t bits, uint8_t* out) {
  // No call, no sheet, no area: one cell.
  if ((bits & (kHasParen | kHasBang | kHasColon)) == 0) return SerializeRef(RowAndColumnIndex(reference), out);
  constexpr size_t npos = std::u16string_view::npos;
  std::u16string_view s = reference;

  // A function call: only its argument, without the last character.
  const size_t paren = (bits & kHasParen) ? Find16(s, u'(', kLastPosition) : npos;
  if (paren != std::u16string_view::npos) {
    s = s.substr(paren + 1);
    if (s.empty()) Raise(ErrorNumber::InvalidArgument);
    s.remove_suffix(1);
  }

  std::u16string_view first_sheet;
  int32_t xti = 0;
  std::u16string_view cell = s;
  const size_t bang = (bits & kHasBang) ? Find16(s, u'!', kLastPosition) : npos;
  if (bang != std::u16string_view::npos) {
    if (bang == 0) Raise(ErrorNumber::InvalidArgument);
    // The qualifier runs back from the "!" to the nearest "$" or "(".
    size_t start = bang;
    while (start > 0 && s[start - 1] != u'$' && s[start - 1] != u'(') --start;
    const std::u16string_view qualifier = s.substr(start, bang - start);
    const size_t colon = Find16(qualifier, u':', kLastPosition);
    std::u16string_view last_sheet = qualifier;
    first_sheet = qualifier;
    if (colon != std::u16string_view::npos) {
      first_sheet = qualifier.substr(0, colon);
      last_sheet = qualifier.substr(colon + 1);
    }
    xti = XtiIndex(first_sheet, last_sheet);
    cell = s.substr(bang + 1);
  }

  const size_t colon = (bits & kHasColon) ? Find16(cell, u':', kLastPosition) : npos;
  if (colon != std::u16string_view::npos) {
    const CellIndices first = RowAndColumnIndex(cell.substr(0, colon));
    const CellIndices second = RowAndColumnIndex(cell.substr(colon + 1));
    return first_sheet.empty() ? SerializeArea(first, second, out) : SerializeArea3d(xti, first, second, out);
  }
  const CellIndices c = RowAndColumnIndex(cell);
  return first_sheet.empty() ? SerializeRef(c, out) : SerializeRef3d(xti, c, out);
}

int32_t Referencer::XtiIndex(std::u16string_view first_sheet, std::u16string_view last_sheet) {
  if (extern_sheet_ == nullptr) Raise(ErrorNumber::ObjectNotSet);
  return extern_sheet_->XtiIndex(first_sheet, last_sheet);
}

}  // namespace brindle
