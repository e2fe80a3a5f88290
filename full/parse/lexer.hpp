// The lexer of the full language: the formula text split into numbers,
// strings, error literals, references (with their sheets), words (names of
// functions and defined names, TRUE, FALSE) and operators. Spaces and line
// breaks are not tokens; a token records whether they came before it, for
// the intersection operator. One pass over the characters, classified by a
// table and read up to the NUL that follows the text, so that no loop needs
// to test for the end; nothing is copied but the names of sheets and the
// characters of strings, which go into the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "full/compile/program.hpp"

namespace brindle::full {

enum class TokenKind : uint8_t { End, Number, String, ErrorLiteral, Reference, Word, Operator };

// An operator token's character(s); None for every other token.
enum class Punct : uint8_t {
  Plus, Minus, Star, Slash, Caret, Amp, Percent, Eq, Ne, Lt, Le, Gt, Ge,
  Colon, Comma, Semicolon, LParen, RParen, LBrace, RBrace, None,
};

// The operator of each ASCII character that is one by itself; None for
// every other character.
inline constexpr auto kSingleOperators = [] {
  std::array<Punct, 128> t{};
  t.fill(Punct::None);
  t[u'+'] = Punct::Plus;
  t[u'-'] = Punct::Minus;
  t[u'*'] = Punct::Star;
  t[u'/'] = Punct::Slash;
  t[u'^'] = Punct::Caret;
  t[u'&'] = Punct::Amp;
  t[u'%'] = Punct::Percent;
  t[u'='] = Punct::Eq;
  t[u':'] = Punct::Colon;
  t[u','] = Punct::Comma;
  t[u';'] = Punct::Semicolon;
  t[u'('] = Punct::LParen;
  t[u')'] = Punct::RParen;
  t[u'{'] = Punct::LBrace;
  t[u'}'] = Punct::RBrace;
  return t;
}();

// Only the fields of its kind are set.
struct Token {
  TokenKind kind = TokenKind::End;
  Punct punct = Punct::None;
  bool space_before = false;
  uint8_t code = 0;        // ErrorLiteral: the error code
  uint32_t start = 0;      // UTF-16 index of the first character
  uint32_t end = 0;        // one past the last
  uint32_t reference = 0;  // Reference: the index in Program::references
  double number = 0;       // Number
};

class Lexer {
 public:
  // Reads `text` (a leading "=" skipped), which must be followed by a NUL
  // (text.data()[text.size()] == 0); references go into `program`.
  Lexer(std::u16string_view text, Program& program) noexcept;

  // The next token, read on first use: an operator of one character right
  // after the last token here, any other in Read.
  const Token& Peek() {
    if (!has_peeked_) {
      const char16_t c = s_[pos_];
      if (c < 0x80 && kSingleOperators[c] != Punct::None) {
        peeked_.kind = TokenKind::Operator;
        peeked_.punct = kSingleOperators[c];
        peeked_.space_before = false;
        peeked_.start = static_cast<uint32_t>(pos_);
        peeked_.end = static_cast<uint32_t>(++pos_);
      } else {
        Read(peeked_);
      }
      has_peeked_ = true;
    }
    return peeked_;
  }
  Token Next() {
    Peek();
    has_peeked_ = false;
    return peeked_;
  }
  // Drops the token Peek gave.
  void Skip() noexcept { has_peeked_ = false; }
  std::u16string_view text() const noexcept { return {s_, n_}; }

  // The characters of a string token without its quotes, "" read as ", into
  // the program's text.
  TextSpan StringText(const Token& t);

  // A side of a reference, and a word, as the lexer's source reads them.
  struct Part;
  struct Word;

 private:
  void Read(Token& t);
  void ReadNumberOrRows(Token& t);
  void ReadWordOrReference(Token& t);
  void ReadQuotedSheet(Token& t);
  void ReadString(Token& t);
  void ReadErrorLiteral(Token& t);
  void ReadComparison(Token& t, char16_t c);
  // The reference after a sheet prefix, from pos_ on.
  void ReadQualified(Token& t, TextSpan first, TextSpan last);
  // A reference written from `at` (cell, area, whole columns or rows);
  // false when the text there is not one.
  bool ReadReference(size_t at, Reference& out, size_t& end);
  // The reference of the word `w1` at `at`, and `w2` after a ":" that
  // follows it (null: none).
  bool MakeReference(size_t at, const Word& w1, const Word* w2, Reference& out, size_t& end);
  void AddReference(Token& t, const Reference& r);
  Word Scan(size_t at) const noexcept;
  size_t WordEnd(size_t at) const noexcept;
  [[noreturn]] void Fail(size_t at, std::string_view message) const;
  [[noreturn, gnu::cold, gnu::noinline]] void FailCharacter(size_t at) const;
  [[noreturn, gnu::cold, gnu::noinline]] void FailPart(size_t where, bool column, uint32_t row) const;
  [[noreturn, gnu::cold, gnu::noinline]] void FailInvalid(size_t at, size_t end) const;

  const char16_t* s_;
  size_t n_;
  Program& program_;
  size_t pos_;
  Token peeked_;
  bool has_peeked_ = false;
};

}  // namespace brindle::full
