// Reordering a token list into reverse Polish order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "parse/tokenize.hpp"

namespace brindle {

// Token texts in reverse Polish order, without parentheses. The views point
// into the TokenList that was converted (or to static operator texts), so
// the list must outlive them.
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
  // Into the caller's storage, as positions in the token list, with room for
  // as many items as there are tokens; `parens` may be null, `groups` (room
  // for as many entries) is needed only with `parens`. Returns the number of
  // items.
  size_t ConvertToRPN(const TokenList& sExpressions, uint32_t* items, uint16_t* parens, uint32_t* groups);

 private:
  static constexpr int kStackSize = 501;

  void Push(uint32_t op, int16_t level);
  bool Pop() noexcept;
  void Emit(uint32_t op) noexcept;
  template <typename Qualifies>
  void PopWhile(Qualifies qualifies);

  // An operator is held as its position in the token list.
  uint32_t popped_operator_ = 0;
  int16_t current_level_ = 0;
  int16_t popped_level_ = 0;
  uint32_t operator_texts_[kStackSize];  // left uninitialised until pushed
  int16_t levels_[kStackSize];
  int16_t top_ = -1;

  // The conversion under way.
  const TokenList* tokens_ = nullptr;
  uint32_t* items_ = nullptr;
  uint16_t* parens_ = nullptr;
  size_t count_ = 0;
};

}  // namespace brindle
