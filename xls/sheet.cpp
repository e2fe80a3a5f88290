#include "xls/sheet.hpp"

#include "reference/cell_name.hpp"

namespace brindle::xls {

std::u16string ColumnLetters(uint16_t column) {
  // The A1 helpers' name of row 0 ends in the row number "1".
  std::u16string name = CellName(0, static_cast<int16_t>(column));
  name.pop_back();
  return name;
}

std::u16string A1Name(uint32_t row, uint16_t column) {
  std::u16string name = ColumnLetters(column);
  for (char c : std::to_string(row + 1)) name += static_cast<char16_t>(c);
  return name;
}

std::string SheetNameProblem(std::u16string_view name) {
  if (name.empty()) return "a sheet name needs at least one character";
  if (name.size() > kMaxSheetName) return "a sheet name has at most 31 characters";
  for (char16_t c : name)
    switch (c) {
      case u'[': case u']': case u':': case u'*': case u'?': case u'/': case u'\\':
        return "a sheet name cannot hold any of [ ] : * ? / \\";
      default: break;
    }
  return {};
}

}  // namespace brindle::xls
