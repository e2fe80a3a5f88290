// Reordering a token list into reverse Polish order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "parse/tokenize.hpp"

namespace brindle {

// Token texts in reverse Polish order, without parentheses. The views point
// into the TokenList that was converted, which must outlive the list.
using RpnList = std::vector<std::u16string_view>;

class ReversePolishNotation {
 public:
  // Operators wait on a stack of 501 entries, each remembering the nesting
  // level at which it was stacked. Tokens are compared exactly.
  RpnList ConvertToRPN(const TokenList& sExpressions);
  // Also counts, for each output item, the display parentheses that follow
  // it: one per parenthesised group of the text (a "(" with its matching ")")
  // that holds an item, and one after a right operand of "^" that is itself
  // an unparenthesised "^". The list itself is the same.
  RpnList ConvertToRPN(const TokenList& sExpressions, std::vector<uint16_t>& parens);

 private:
  static constexpr int kStackSize = 501;

  void Push(char16_t op, int16_t level);
  bool Pop();
  // Pops and outputs operators of the current level while `qualifies` allows.
  RpnList Convert(const TokenList& tokens, std::vector<uint16_t>* parens);
  void Emit(RpnList& output, char16_t op);
  template <typename Qualifies>
  void PopWhile(RpnList& output, Qualifies qualifies);

  char16_t popped_operator_ = 0;
  int16_t current_level_ = 0;
  int16_t popped_level_ = 0;
  // Operators are single characters; left uninitialised until pushed.
  char16_t operator_texts_[kStackSize];
  int16_t levels_[kStackSize];
  int16_t top_ = -1;
  std::vector<uint16_t>* parens_ = nullptr;
};

}  // namespace brindle
