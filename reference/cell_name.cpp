#include "reference/cell_name.hpp"

#include <algorithm>

#include "core/case.hpp"
#include "core/decimal.hpp"
#include "core/int16.hpp"

namespace brindle {

size_t ColumnLetters(int16_t column, char16_t* out) noexcept {
  // Bijective base 26 of column + 1: 1 = "A", 26 = "Z", 27 = "AA".
  char16_t letters[4];
  size_t n = 0;
  for (int32_t c = int32_t{column} + 1; c > 0; c = (c - 1) / 26)
    letters[n++] = static_cast<char16_t>(u'A' + (c - 1) % 26);
  for (size_t i = 0; i < n; ++i) out[i] = letters[n - 1 - i];
  return n;
}

size_t RowNumber(int16_t row, char16_t* out) { return WriteDecimal(Add16(row, 1), 1, out); }

size_t CellName(int16_t row, int16_t column, char16_t* out) {
  if (column < 0) Raise(ErrorNumber::InvalidArgument);
  char16_t number[6];
  const size_t digits = RowNumber(row, number);
  const size_t letters = ColumnLetters(column, out);
  std::copy(number, number + digits, out + letters);
  return letters + digits;
}

std::u16string CellName(int16_t row, int16_t column) {
  char16_t buffer[kMaxCellName];
  return std::u16string(buffer, CellName(row, column, buffer));
}

namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One letter of a column: Horner's rule from the leftmost letter gives the
// same sum as weighting from the right. Letter values run from -64 to
// 65,471, so once the partial sum leaves +-40,000 no later letters can bring
// it back into range: false then.
inline bool ColumnStep(int64_t& sum, char16_t c) {
  sum = sum * 26 + (int64_t{UpperCase(c)} - 64);
  return sum <= 40000 && sum >= -40000;
}

// One digit of a row number; false once the number passes 2,147,483,647.
inline bool RowStep(int64_t& row, char16_t c) {
  row = row * 10 + (c - u'0');
  return row <= INT32_MAX;
}

}  // namespace

int16_t ColumnIndex(std::u16string_view name) {
  int64_t sum = 0;
  for (const char16_t c : name)
    if (c != u'$' && !IsDigit(c) && !ColumnStep(sum, c)) Raise(ErrorNumber::Overflow);
  return Int16(sum - 1);
}

int16_t RowIndex(std::u16string_view name) {
  bool any = false;
  int64_t row = 0;
  for (const char16_t c : name) {
    if (!IsDigit(c)) continue;
    any = true;
    if (!RowStep(row, c)) Raise(ErrorNumber::Overflow);
  }
  if (!any) Raise(ErrorNumber::TypeMismatch);
  return Int16(row - 1);
}

CellIndices RowAndColumnIndexOfAnyName(std::u16string_view name) {
  bool any_digit = false, row_ok = true, column_ok = true;
  int64_t row = 0, sum = 0;
  for (const char16_t c : name) {
    if (IsDigit(c)) {
      any_digit = true;
      row_ok = row_ok && RowStep(row, c);
    } else if (c != u'$') {
      column_ok = column_ok && ColumnStep(sum, c);
    }
  }
  if (!any_digit) Raise(ErrorNumber::TypeMismatch);
  if (!row_ok) Raise(ErrorNumber::Overflow);
  const int16_t r = Int16(row - 1);
  if (!column_ok) Raise(ErrorNumber::Overflow);
  return {r, Int16(sum - 1)};
}

}  // namespace brindle

