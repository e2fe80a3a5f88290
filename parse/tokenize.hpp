// Splitting formula text into tokens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Which kinds of characters a token holds, one bit each: lets a consumer
// skip searches and tests that cannot succeed.
enum TokenBits : uint16_t {
  kHasDigit = 1,
  kHasPoint = 2,    // "."
  kHasExponent = 4, // "E" or "e"
  kHasSign = 8,     // "+" or "-"
  kHasParen = 16,   // "("
  kHasBang = 32,    // "!"
  kHasColon = 64,   // ":"
  kHasOther = 128,
};
inline constexpr uint16_t kNumericBits = kHasDigit | kHasPoint | kHasExponent | kHasSign;

uint16_t BitsOf(char16_t c) noexcept;
uint16_t BitsOf(std::u16string_view token) noexcept;

// An ordered list of token texts. The texts are held in one buffer: every
// character that Tokenize keeps belongs to exactly one token, in text order.
class TokenList {
 public:
  struct Span {
    uint32_t start;
    uint32_t length;
    char16_t kind;
    uint16_t bits;
  };

  TokenList() = default;
  // A list of arbitrary tokens.
  explicit TokenList(const std::vector<std::u16string_view>& tokens);
  // A list written into the caller's storage: room for as many characters
  // and spans as the text it will hold has characters.
  TokenList(char16_t* chars, Span* spans) noexcept : chars_(chars), spans_(spans), borrowed_(true) {}

  size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  std::u16string_view operator[](size_t i) const noexcept {
    return std::u16string_view(chars_ + spans_[i].start, spans_[i].length);
  }
  // The character of a one-character token that is an operator, a
  // parenthesis or a space; 0 for every other token.
  char16_t kind(size_t i) const noexcept { return spans_[i].kind; }
  uint16_t bits(size_t i) const noexcept { return spans_[i].bits; }
  std::vector<std::u16string> Strings() const;

 private:
  friend void Tokenize(std::u16string_view text, TokenList& out);
  void Own(size_t chars, size_t spans);

  char16_t* chars_ = nullptr;
  Span* spans_ = nullptr;
  size_t count_ = 0;
  bool borrowed_ = false;
  std::unique_ptr<char16_t[]> own_chars_;
  std::unique_ptr<Span[]> own_spans_;
};

// Operators "+ - * / ^" (a backslash reads as "/"), parentheses, and operands
// as written with every "=" and space removed. A call of a name from the
// function list is one operand: "SUM(A1:A9)".
TokenList Tokenize(std::u16string_view text);
// The same into an existing list.
void Tokenize(std::u16string_view text, TokenList& out);

// The no-function marker: never in the function list.
inline constexpr std::u16string_view kNoFunction = u"_____NO FUNCTION_____";

// The text before the token's first "(", or kNoFunction.
std::u16string_view FunctionName(std::u16string_view token) noexcept;

// True when a non-empty name occurs anywhere in "SUM,AVERAGE,COUNT",
// compared without regard to case (a substring test: "AVER" passes).
bool InFunctionList(std::u16string_view name) noexcept;

}  // namespace brindle
