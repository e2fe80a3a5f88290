// The text of one reference as one BIFF8 operand token.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "brindle/host.hpp"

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

 private:
  // Each writes its token to `out` and returns its length: 5, 9, 7 or 11.
  size_t SerializeRef(std::u16string_view cell, uint8_t* out);
  size_t SerializeArea(std::u16string_view first, std::u16string_view second, uint8_t* out);
  size_t SerializeRef3d(int32_t xti, std::u16string_view cell, uint8_t* out);
  size_t SerializeArea3d(int32_t xti, std::u16string_view first, std::u16string_view second, uint8_t* out);

  ExternSheetObject* extern_sheet_ = nullptr;
};

}  // namespace brindle
