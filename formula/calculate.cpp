#include "brindle/formula.hpp"
#include "eval/calculator.hpp"
#include "parse/rpn.hpp"

namespace brindle {

CalcResult Formula::CalculateCell(CellCollection* sheetCells) const {
  const TokenList tokens = Tokenize(formula_);
  ReversePolishNotation converter;
  const RpnList rpn = converter.ConvertToRPN(tokens);
  Calculator calculator;
  calculator.SheetCells(sheetCells);
  calculator.ThisSheetNumber(this_sheet_);
  return calculator.Evaluate(rpn);
}

}  // namespace brindle
