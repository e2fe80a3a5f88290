// The text of one reference as one BIFF8 operand token.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "brindle/host.hpp"
#include "core/int16.hpp"
#include "reference/cell_name.hpp"

namespace brindle {

// The bytes of one token, 5 to 11 of them.
struct PtgBytes {
  std::array<uint8_t, 11> data;
  uint8_t size;
};

// BIFF8 operand token codes.
inline constexpr uint8_t kPtgRefV = 0x44;
inline constexpr uint8_t kPtgArea = 0x25;
inline constexpr uint8_t kPtgRef3dV = 0x5A;
inline constexpr uint8_t kPtgArea3d = 0x3B;

// A reference whose text has already been read: one cell or an area, behind
// a sheet qualifier when `three_d` (the sheet names as written).
struct ReadReference {
  CellIndices first;
  CellIndices second;
  std::u16string_view first_sheet;
  std::u16string_view last_sheet;
  bool area;
  bool three_d;
};

class Referencer {
 public:
  // The extern-sheet object; it may be empty, and is needed only when a
  // reference names a sheet. The caller keeps it alive.
  void ExternSheet(ExternSheetObject* vData) noexcept { extern_sheet_ = vData; }

  // A cell name, an area, either behind a sheet qualifier, or a whole
  // function call whose argument alone is encoded.
  PtgBytes Serialize(std::u16string_view reference);
  // The same, given BitsOf(reference) (searches for characters the text does
  // not hold are skipped), written to `out`; returns the length.
  size_t Serialize(std::u16string_view reference, uint16_t bits, uint8_t* out);
  // A reference already read: the same bytes and the same XtiIndex call as
  // its text would give.
  size_t Serialize(const ReadReference& r, uint8_t* out) {
    int32_t xti = 0;
    if (r.three_d) xti = XtiIndex(r.first_sheet, r.last_sheet);
    // An empty first sheet (":Sheet2!A1") is asked for, but not written.
    if (r.first_sheet.empty()) return r.area ? SerializeArea(r.first, r.second, out) : SerializeRef(r.first, out);
    return r.area ? SerializeArea3d(xti, r.first, r.second, out) : SerializeRef3d(xti, r.first, out);
  }

 private:
  // Each writes its token to `out` and returns its length: 5, 9, 7 or 11.
  // Fields are little-endian; bits 15 and 14 of a column (relative row and
  // column) are always set.
  static size_t SerializeRef(CellIndices c, uint8_t* out) noexcept {
    out[0] = kPtgRefV;
    Put16(out + 1, static_cast<uint16_t>(c.row));
    PutColumn(out + 3, c.column);
    return 5;
  }
  static size_t SerializeArea(CellIndices a, CellIndices b, uint8_t* out) noexcept {
    out[0] = kPtgArea;
    Put16(out + 1, static_cast<uint16_t>(a.row));
    Put16(out + 3, static_cast<uint16_t>(b.row));
    PutColumn(out + 5, a.column);
    PutColumn(out + 7, b.column);
    return 9;
  }
  static size_t SerializeRef3d(int32_t xti, CellIndices c, uint8_t* out) noexcept {
    out[0] = kPtgRef3dV;
    Put16(out + 1, Low16(xti));
    Put16(out + 3, static_cast<uint16_t>(c.row));
    PutColumn(out + 5, c.column);
    return 7;
  }
  static size_t SerializeArea3d(int32_t xti, CellIndices a, CellIndices b, uint8_t* out) noexcept {
    out[0] = kPtgArea3d;
    Put16(out + 1, Low16(xti));
    Put16(out + 3, static_cast<uint16_t>(a.row));
    Put16(out + 5, static_cast<uint16_t>(b.row));
    PutColumn(out + 7, a.column);
    PutColumn(out + 9, b.column);
    return 11;
  }
  static void Put16(uint8_t* out, uint16_t v) noexcept {
    out[0] = static_cast<uint8_t>(v & 0xFF);
    out[1] = static_cast<uint8_t>(v >> 8);
  }
  static void PutColumn(uint8_t* out, int16_t column) noexcept {
    Put16(out, static_cast<uint16_t>(static_cast<uint16_t>(column) | 0xC000));
  }

  int32_t XtiIndex(std::u16string_view first_sheet, std::u16string_view last_sheet);

  ExternSheetObject* extern_sheet_ = nullptr;
};

}  // namespace brindle
