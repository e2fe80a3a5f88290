// The text of one reference as one BIFF8 operand token.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "brindle/host.hpp"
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
  size_t Serialize(const ReadReference& reference, uint8_t* out);

 private:
  // Each writes its token to `out` and returns its length: 5, 9, 7 or 11.
  static size_t SerializeRef(CellIndices cell, uint8_t* out) noexcept;
  static size_t SerializeArea(CellIndices first, CellIndices second, uint8_t* out) noexcept;
  static size_t SerializeRef3d(int32_t xti, CellIndices cell, uint8_t* out) noexcept;
  static size_t SerializeArea3d(int32_t xti, CellIndices first, CellIndices second, uint8_t* out) noexcept;

  int32_t XtiIndex(std::u16string_view first_sheet, std::u16string_view last_sheet);

  ExternSheetObject* extern_sheet_ = nullptr;
};

}  // namespace brindle
