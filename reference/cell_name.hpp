// A1 cell names and 0-based 16-bit row and column indices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

// Longest name CellName writes: four letters and "-32767".
inline constexpr size_t kMaxCellName = 10;

// Writes the name of (row, column) to out, returns its length. Columns past
// "ZZ" continue in bijective base 26 ("AAA"); a negative column is error 5
// (checked first), row 32,767 is error 6 (row + 1 overflows).
size_t CellName(int16_t row, int16_t column, char16_t* out);
// The two parts of a name: the letters of a column of 0 or more (at most 4),
// and the 1-based number of a row (at most 6 characters; row 32,767 is
// error 6).
size_t ColumnLetters(int16_t column, char16_t* out) noexcept;
size_t RowNumber(int16_t row, char16_t* out);
std::u16string CellName(int16_t row, int16_t column);

// The letters, read in upper case and weighted 1, 26, 676, ... from the
// right; "$" and digits are skipped. A name without letters gives -1.
int16_t ColumnIndex(std::u16string_view name);

// The digits of the name, read as one decimal number, minus 1. No digits is
// error 13; a value above 32,768 is error 6.
int16_t RowIndex(std::u16string_view name);

// RowIndex and ColumnIndex of one name in one pass; when both would fail,
// RowIndex's error is the one raised.
struct CellIndices {
  int16_t row;
  int16_t column;
};
CellIndices RowAndColumnIndex(std::u16string_view name);

}  // namespace brindle
