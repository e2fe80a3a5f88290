// SUM, AVERAGE and COUNT over an area on a span of sheets.
#include <algorithm>
#include <cmath>

#include "core/case.hpp"
#include "core/int16.hpp"
#include "eval/calculator.hpp"
#include "reference/cell_name.hpp"

namespace brindle {
namespace {

// Character codes are taken as unsigned 8-bit values.
uint8_t Code8(char16_t c) {
  if (c > 0xFF) Raise(ErrorNumber::Overflow);
  return static_cast<uint8_t>(c);
}

bool IsAreaCharacter(char16_t c) { return c == u'$' || Calculator::IsAlphaNumeric(Code8(c)); }

}  // namespace

size_t CellNameList::Name(int16_t k, char16_t* out) const {
  if (reversed()) return 0;  // no names were made
  const int32_t width = int32_t{c2_} - c1_ + 1;
  const auto row = static_cast<int16_t>(r1_ + k / width);
  const auto column = static_cast<int16_t>(c1_ + k % width);
  return CellName(row, column, out);
}

CellNameList Calculator::AreaCellNames(std::u16string_view area) {
  const size_t colon = area.find(u':');
  if (colon == std::u16string_view::npos) Raise(ErrorNumber::InvalidArgument);
  const std::u16string_view first = area.substr(0, colon), second = area.substr(colon + 1);
  const int16_t r1 = RowIndex(first);
  const int16_t c1 = ColumnIndex(first);
  const int16_t r2 = RowIndex(second);
  const int16_t c2 = ColumnIndex(second);
  const int16_t n = Mul16(Add16(Sub16(r2, r1), 1), Add16(Sub16(c2, c1), 1));
  if (n <= 0) Raise(ErrorNumber::SubscriptOutOfRange);
  if (r1 <= r2 && c1 <= c2) {
    // The names are made on demand; raise here what making them all would:
    // a negative column (error 5), row 32,767 whose number overflows, or a
    // loop counter stepping past 32,767 (error 6).
    if (c1 < 0) Raise(ErrorNumber::InvalidArgument);
    if (r2 == INT16_MAX || c2 == INT16_MAX) Raise(ErrorNumber::Overflow);
  }
  return CellNameList(r1, c1, r2, c2, n);
}

std::array<int16_t, 2> Calculator::SheetSpan(std::u16string_view token) {
  std::array<int16_t, 2> span{0, 0};
  std::u16string_view s = token;
  const size_t paren = Find16(s, u'(');
  if (paren != std::u16string_view::npos) {
    s = s.substr(paren + 1);
    if (s.empty()) Raise(ErrorNumber::InvalidArgument);
    s.remove_suffix(1);
  }
  const size_t bang = Find16(s, u'!');
  if (bang != std::u16string_view::npos) {
    const std::u16string_view qualifier = s.substr(0, bang);
    const size_t colon = Find16(qualifier, u':');
    if (colon == std::u16string_view::npos) {
      span[0] = span[1] = SheetIndex(qualifier);
    } else {
      span[0] = SheetIndex(qualifier.substr(0, colon));
      std::u16string_view last = qualifier.substr(colon + 1);
      if (!last.empty() && last[0] == u'$') last.remove_prefix(1);
      span[1] = SheetIndex(last);
    }
  } else {
    span[0] = span[1] = this_sheet_;
  }
  if (span[0] > span[1]) std::swap(span[0], span[1]);
  return span;
}

std::u16string_view Calculator::AreaText(std::u16string_view token) {
  std::u16string_view s = token;
  const size_t bang = Find16(s, u'!');
  if (bang != std::u16string_view::npos) {
    s = s.substr(bang + 1);
    if (!s.empty() && s.back() == u')') return s.substr(0, s.size() - 1);
  }
  const size_t colon = Find16(s, u':');
  if (colon == std::u16string_view::npos) return {};
  // The collected characters stand together in the text: the run of area
  // characters before the ":", the ":", and the run after it.
  size_t start = colon;
  while (start > 0 && s[start - 1] != u'!' && IsAreaCharacter(s[start - 1])) --start;
  size_t end = colon + 1;
  while (end < s.size() && IsAreaCharacter(s[end])) ++end;
  return s.substr(start, end - start);
}

std::optional<double> Calculator::SumRange(std::u16string_view token, int16_t& count) {
  std::array<int16_t, 2> span;
  std::optional<CellNameList> names;
  try {
    if (token.find(u'(') == std::u16string_view::npos) return std::nullopt;
    span = SheetSpan(token);
    names.emplace(AreaCellNames(AreaText(token)));
  } catch (const Error&) {
    return std::nullopt;
  }

  // From the first lookup on, errors go to the caller.
  double total = 0.0;
  const auto add = [&](CellObject* cell) {
    if (cell == nullptr) return;
    const CellValue value = cell->Value();
    if (!IsEmpty(value)) {
      total = ToNumber(value) + total;
      if (!std::isfinite(total)) Raise(ErrorNumber::Overflow);
    }
    count = Add16(count, 1);
  };
  // Keys are made in place: the sheet prefix once per sheet, the row number
  // once per row, the column letters per cell.
  char16_t key[kMaxKeyPrefix + kMaxCellName];
  for (int32_t s = span[0]; s <= span[1]; ++s) {
    const size_t prefix = CellKey(static_cast<int16_t>(s), {}, key);
    if (names->reversed()) {
      for (int16_t j = 0; j < names->size(); ++j) add(LookupKey(std::u16string_view(key, prefix)));
    } else {
      for (int32_t r = names->first_row(); r <= names->last_row(); ++r) {
        char16_t number[6];
        const size_t digits = RowNumber(static_cast<int16_t>(r), number);
        for (int32_t c = names->first_column(); c <= names->last_column(); ++c) {
          const size_t letters = ColumnLetters(static_cast<int16_t>(c), key + prefix);
          for (size_t d = 0; d < digits; ++d) key[prefix + letters + d] = number[d];
          add(LookupKey(std::u16string_view(key, prefix + letters + digits)));
        }
      }
    }
    if (s == INT16_MAX) Raise(ErrorNumber::Overflow);  // the sheet counter steps past 32,767
  }
  return total;
}

std::optional<double> Calculator::AverageRange(std::u16string_view token) {
  try {
    int16_t count = 0;
    const std::optional<double> sum = SumRange(token, count);
    if (count == 0) return std::nullopt;  // the division by no cells fails
    return *sum / count;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<int16_t> Calculator::CountRange(std::u16string_view token) {
  try {
    int16_t count = 0;
    SumRange(token, count);
    return count;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<double> Calculator::CallFunction(std::u16string_view token) {
  const std::u16string_view name = FunctionName(token);
  if (EqualNoCase(name, u"SUM")) {
    int16_t count = 0;
    return SumRange(token, count);
  }
  if (EqualNoCase(name, u"AVERAGE")) return AverageRange(token);
  if (EqualNoCase(name, u"COUNT")) {
    const std::optional<int16_t> count = CountRange(token);
    if (!count) return std::nullopt;
    return static_cast<double>(*count);
  }
  return std::nullopt;
}

}  // namespace brindle
