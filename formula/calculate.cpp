#include "brindle/formula.hpp"
#include "eval/calculator.hpp"
#include "parse/parse_buffer.hpp"

namespace brindle {

CalcResult Formula::CalculateCell(CellCollection* sheetCells) const {
  ParseBuffer buffer(formula_.size());
  TokenList tokens(buffer.chars, buffer.spans);
  Tokenize(formula_, tokens);
  ReversePolishNotation converter;
  const size_t items = converter.ConvertToRPN(tokens, buffer.items, nullptr, nullptr);
  for (size_t i = 0; i < items; ++i) buffer.views[i] = tokens[buffer.items[i]];
  Calculator calculator;
  calculator.SheetCells(sheetCells);
  calculator.ThisSheetNumber(this_sheet_);
  return calculator.Evaluate(std::span<const std::u16string_view>(buffer.views, items));
}

}  // namespace brindle
