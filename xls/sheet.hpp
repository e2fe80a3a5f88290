// The sheets of a workbook as read from their sources, before compiling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::xls {

// BIFF8 grid and name limits.
inline constexpr uint32_t kMaxRows = 65536;
inline constexpr uint32_t kMaxColumns = 256;
inline constexpr size_t kMaxSheetName = 31;
inline constexpr size_t kMaxText = 32767;

enum class CellKind : uint8_t { Number, Text, Formula };

struct InputCell {
  uint32_t row;        // 0-based
  uint16_t column;     // 0-based
  CellKind kind;
  double number = 0;   // Number
  std::u16string text; // Text, or the formula text with its "="
};

struct InputSheet {
  std::u16string name;
  std::string source;             // where the cells came from, for messages
  std::vector<InputCell> cells;   // in row-major order, each position once
};

// "IV" for column 255.
std::u16string ColumnLetters(uint16_t column);
// "B3" for (2, 1); rows beyond the range of the A1 helpers too.
std::u16string A1Name(uint32_t row, uint16_t column);

// Why a sheet name cannot be a BIFF8 sheet name, or empty text when it can:
// 1 to 31 characters, none of [ ] : * ? / \.
std::string SheetNameProblem(std::u16string_view name);

}  // namespace brindle::xls
