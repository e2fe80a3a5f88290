#include "parse/rpn.hpp"

#include "core/int16.hpp"

namespace brindle {

void ReversePolishNotation::Push(char16_t op, int16_t level) {
  top_ = Add16(top_, 1);
  if (top_ >= kStackSize) {
    top_ = Sub16(top_, 1);
    Raise(ErrorNumber::SubscriptOutOfRange);
  }
  operator_texts_[static_cast<size_t>(top_)] = op;
  levels_[static_cast<size_t>(top_)] = level;
}

bool ReversePolishNotation::Pop() {
  if (top_ < 0) return false;
  popped_operator_ = operator_texts_[static_cast<size_t>(top_)];
  popped_level_ = levels_[static_cast<size_t>(top_)];
  top_ = Sub16(top_, 1);
  return true;
}

template <typename Qualifies>
void ReversePolishNotation::PopWhile(RpnList& output, Qualifies qualifies) {
  while (Pop()) {
    if (popped_level_ != current_level_ || !qualifies(popped_operator_)) {
      Push(popped_operator_, popped_level_);
      return;
    }
    Emit(output, popped_operator_);
  }
}

namespace {

std::u16string_view OperatorText(char16_t op) {
  switch (op) {
    case u'+': return u"+";
    case u'-': return u"-";
    case u'*': return u"*";
    case u'/': return u"/";
    default: return u"^";
  }
}

}  // namespace

void ReversePolishNotation::Emit(RpnList& output, char16_t op) {
  if (parens_ != nullptr) {
    // "^" groups from the right, spreadsheet programs display it from the
    // left: parenthesise a right operand that is itself a "^".
    if (op == u'^' && !output.empty() && output.back() == u"^" && parens_->back() == 0) parens_->back() = 1;
    parens_->push_back(0);
  }
  output.push_back(OperatorText(op));
}

RpnList ReversePolishNotation::ConvertToRPN(const TokenList& sExpressions) {
  return Convert(sExpressions, nullptr);
}

RpnList ReversePolishNotation::ConvertToRPN(const TokenList& sExpressions, std::vector<uint16_t>& parens) {
  parens.clear();
  return Convert(sExpressions, &parens);
}

RpnList ReversePolishNotation::Convert(const TokenList& sExpressions, std::vector<uint16_t>* parens) {
  RpnList output;
  parens_ = parens;
  // Output sizes at each "(" still open, for the display parentheses.
  std::vector<size_t> open_groups;
  top_ = -1;
  // The count and the position are 16-bit: a list of 32,767 tokens overflows
  // once its last token has been read, a longer one at once.
  const size_t count = sExpressions.size();
  if (count > static_cast<size_t>(INT16_MAX)) Raise(ErrorNumber::Overflow);
  output.reserve(count);

  const auto any = [](char16_t) { return true; };
  const auto multiplicative = [](char16_t c) { return c == u'*' || c == u'/' || c == u'^'; };

  for (size_t i = 0; i < count; ++i) {
    const std::u16string_view t = sExpressions[i];
    const char16_t c = t.size() == 1 ? t[0] : char16_t{0};
    switch (c) {
      case u'+':
      case u'-':
        PopWhile(output, any);
        Push(c, current_level_);
        break;
      case u'*':
      case u'/':
        PopWhile(output, multiplicative);
        Push(c, current_level_);
        break;
      case u'^':
        Push(c, current_level_);
        break;
      case u'(':
        current_level_ = Add16(current_level_, 1);
        if (parens_ != nullptr) open_groups.push_back(output.size());
        break;
      case u')':
        PopWhile(output, any);
        current_level_ = Sub16(current_level_, 1);
        if (parens_ != nullptr && !open_groups.empty()) {
          if (output.size() > open_groups.back()) ++parens_->back();
          open_groups.pop_back();
        }
        break;
      case u' ':
        break;
      default:
        if (parens_ != nullptr) parens_->push_back(0);
        output.push_back(t);
    }
  }
  if (count == static_cast<size_t>(INT16_MAX)) Raise(ErrorNumber::Overflow);
  while (Pop()) Emit(output, popped_operator_);
  parens_ = nullptr;
  return output;
}

}  // namespace brindle
