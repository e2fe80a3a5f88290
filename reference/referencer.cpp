#include "reference/referencer.hpp"

#include "core/int16.hpp"
#include "parse/tokenize.hpp"
#include "reference/cell_name.hpp"

namespace brindle {
namespace {

// A "(", "!" or ":" found at position 32,767 or later (from 1) is error 6.
constexpr size_t kLastPosition = INT16_MAX - 1;

// Writes one token's fields, little-endian, each the low 16 bits of its value.
class TokenWriter {
 public:
  TokenWriter(uint8_t* out, uint8_t code) noexcept : out_(out) { out_[n_++] = code; }
  void Put16(int64_t value) noexcept {
    const uint16_t v = Low16(value);
    out_[n_++] = static_cast<uint8_t>(v & 0xFF);
    out_[n_++] = static_cast<uint8_t>(v >> 8);
  }
  // Relative row and column: bits 15 and 14 are always set.
  void PutColumn(int16_t column) noexcept { Put16(static_cast<uint16_t>(column) | 0xC000); }
  size_t size() const noexcept { return n_; }

 private:
  uint8_t* out_;
  size_t n_ = 0;
};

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

size_t Referencer::Serialize(const ReadReference& r, uint8_t* out) {
  int32_t xti = 0;
  if (r.three_d) xti = XtiIndex(r.first_sheet, r.last_sheet);
  // An empty first sheet (":Sheet2!A1") is asked for, but not written.
  if (r.first_sheet.empty()) return r.area ? SerializeArea(r.first, r.second, out) : SerializeRef(r.first, out);
  return r.area ? SerializeArea3d(xti, r.first, r.second, out) : SerializeRef3d(xti, r.first, out);
}

int32_t Referencer::XtiIndex(std::u16string_view first_sheet, std::u16string_view last_sheet) {
  if (extern_sheet_ == nullptr) Raise(ErrorNumber::ObjectNotSet);
  return extern_sheet_->XtiIndex(first_sheet, last_sheet);
}

size_t Referencer::SerializeRef(CellIndices c, uint8_t* out) noexcept {
  TokenWriter w(out, kPtgRefV);
  w.Put16(c.row);
  w.PutColumn(c.column);
  return w.size();
}

size_t Referencer::SerializeArea(CellIndices a, CellIndices b, uint8_t* out) noexcept {
  TokenWriter w(out, kPtgArea);
  w.Put16(a.row);
  w.Put16(b.row);
  w.PutColumn(a.column);
  w.PutColumn(b.column);
  return w.size();
}

size_t Referencer::SerializeRef3d(int32_t xti, CellIndices c, uint8_t* out) noexcept {
  TokenWriter w(out, kPtgRef3dV);
  w.Put16(xti);
  w.Put16(c.row);
  w.PutColumn(c.column);
  return w.size();
}

size_t Referencer::SerializeArea3d(int32_t xti, CellIndices a, CellIndices b, uint8_t* out) noexcept {
  TokenWriter w(out, kPtgArea3d);
  w.Put16(xti);
  w.Put16(a.row);
  w.Put16(b.row);
  w.PutColumn(a.column);
  w.PutColumn(b.column);
  return w.size();
}

}  // namespace brindle
