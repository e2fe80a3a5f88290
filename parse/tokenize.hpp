// Splitting formula text into tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// An ordered list of token texts. The texts are held in one buffer: every
// character that Tokenize keeps belongs to exactly one token, in text order.
class TokenList {
 public:
  TokenList() = default;
  // A list of arbitrary tokens.
  explicit TokenList(const std::vector<std::u16string_view>& tokens);

  size_t size() const noexcept { return spans_.size(); }
  bool empty() const noexcept { return spans_.empty(); }
  std::u16string_view operator[](size_t i) const noexcept {
    return std::u16string_view(text_).substr(spans_[i].start, spans_[i].length);
  }
  std::vector<std::u16string> Strings() const;

 private:
  friend TokenList Tokenize(std::u16string_view text);
  struct Span {
    uint32_t start;
    uint32_t length;
  };
  std::u16string text_;
  std::vector<Span> spans_;
};

// Operators "+ - * / ^" (a backslash reads as "/"), parentheses, and operands
// as written with every "=" and space removed. A call of a name from the
// function list is one operand: "SUM(A1:A9)".
TokenList Tokenize(std::u16string_view text);

// The no-function marker: never in the function list.
inline constexpr std::u16string_view kNoFunction = u"_____NO FUNCTION_____";

// The text before the token's first "(", or kNoFunction.
std::u16string_view FunctionName(std::u16string_view token) noexcept;

// True when a non-empty name occurs anywhere in "SUM,AVERAGE,COUNT",
// compared without regard to case (a substring test: "AVER" passes).
bool InFunctionList(std::u16string_view name) noexcept;

}  // namespace brindle
