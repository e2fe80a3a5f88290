#include "parse/rpn.hpp"

#include "core/int16.hpp"

namespace brindle {
inline void ReversePolishNotation::Push(uint32_t op, int16_t level) {
  if (top_ >= kStackSize - 1) Raise(ErrorNumber::SubscriptOutOfRange);  // a 502nd entry
  ++top_;
  operator_texts_[top_] = op;
  levels_[top_] = level;
}

inline bool ReversePolishNotation::Pop() noexcept {
  if (top_ < 0) return false;
  popped_operator_ = operator_texts_[top_];
  popped_level_ = levels_[top_];
  --top_;
  return true;
}

inline void ReversePolishNotation::Emit(uint32_t op) noexcept {
  if (parens_ != nullptr) {
    // "^" groups from the right, spreadsheet programs display it from the
    // left: parenthesise a right operand that is itself a "^".
    const TokenList& t = *tokens_;
    if (t.kind(op) == u'^' && count_ > 0 && t.kind(items_[count_ - 1]) == u'^' && parens_[count_ - 1] == 0)
      parens_[count_ - 1] = 1;
    parens_[count_] = 0;
  }
  items_[count_++] = op;
}

// Pops and outputs operators of the current level while `qualifies` allows;
// the first other entry stays on top.
template <typename Qualifies>
inline void ReversePolishNotation::PopWhile(Qualifies qualifies) {
  while (top_ >= 0 && levels_[top_] == current_level_ && qualifies(tokens_->kind(operator_texts_[top_]))) {
    Pop();
    Emit(popped_operator_);
  }
}

RpnList ReversePolishNotation::ConvertToRPN(const TokenList& sExpressions) {
  std::vector<uint16_t> unused;
  return ConvertToRPN(sExpressions, unused);
}

RpnList ReversePolishNotation::ConvertToRPN(const TokenList& sExpressions, std::vector<uint16_t>& parens) {
  std::vector<uint32_t> items(sExpressions.size()), groups(sExpressions.size());
  parens.assign(sExpressions.size(), 0);
  const size_t n = ConvertToRPN(sExpressions, items.data(), parens.data(), groups.data());
  parens.resize(n);
  RpnList out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(sExpressions[items[i]]);
  return out;
}

size_t ReversePolishNotation::ConvertToRPN(const TokenList& sExpressions, uint32_t* items, uint16_t* parens,
                                           uint32_t* groups) {
  tokens_ = &sExpressions;
  items_ = items;
  parens_ = parens;
  count_ = 0;
  top_ = -1;
  size_t open_groups = 0;  // output counts at each "(" still open, in groups

  // The count and the position are 16-bit: a list of 32,767 tokens overflows
  // once its last token has been read, a longer one at once.
  const size_t count = sExpressions.size();
  if (count > static_cast<size_t>(INT16_MAX)) Raise(ErrorNumber::Overflow);

  const auto any = [](char16_t) { return true; };
  const auto multiplicative = [](char16_t c) { return c == u'*' || c == u'/' || c == u'^'; };

  for (size_t i = 0; i < count; ++i) {
    const char16_t c = sExpressions.kind(i);
    const auto position = static_cast<uint32_t>(i);
    if (c == 0) {  // operands and function calls
      if (parens_ != nullptr) parens_[count_] = 0;
      items_[count_++] = position;
    } else if (c == u'+' || c == u'-') {
      PopWhile(any);
      Push(position, current_level_);
    } else if (c == u'*' || c == u'/') {
      PopWhile(multiplicative);
      Push(position, current_level_);
    } else if (c == u'^') {
      Push(position, current_level_);
    } else if (c == u'(') {
      current_level_ = Add16(current_level_, 1);
      if (parens_ != nullptr) groups[open_groups++] = static_cast<uint32_t>(count_);
    } else if (c == u')') {
      PopWhile(any);
      current_level_ = Sub16(current_level_, 1);
      if (parens_ != nullptr && open_groups > 0 && count_ > groups[--open_groups]) ++parens_[count_ - 1];
    }
    // A " " token is skipped.
  }
  if (count == static_cast<size_t>(INT16_MAX)) Raise(ErrorNumber::Overflow);
  while (Pop()) Emit(popped_operator_);
  return count_;
}

}  // namespace brindle
