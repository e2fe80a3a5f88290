// The lexer of the full language: the formula text split into numbers,
// strings, error literals, references (with their sheets), words (names of
// functions and defined names, TRUE, FALSE) and operators. The parser says
// which it expects: where an operand must come, one dispatch on the first
// character reads it and hands it on; where an operator may come, two table
// lookups give all the parser asks of it. Spaces and line breaks are passed
// over; after an operand, a space before another is the intersection. Read
// up to the NUL that follows the text, so that no loop needs to test for
// the end; nothing is copied but the names of sheets and the characters of
// strings, which go into the program. What is in neither place is read as a
// whole token, for the fault that names it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/numeric.hpp"
#include "full/compile/program.hpp"
#include "full/parse/characters.hpp"
#include "full/parse/operators.hpp"

namespace brindle::full {

enum class TokenKind : uint8_t { End, Number, String, ErrorLiteral, Reference, Word, Operator };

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

// A whole token, as the faults show it: only the fields of its kind are set.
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

  std::u16string_view text() const noexcept { return {s_, n_}; }
  uint32_t position() const noexcept { return static_cast<uint32_t>(pos_); }

  // Where an operand must come. The character after any spaces (they are
  // passed over), and the step over it when it is a sign or a separator.
  char16_t SkipSpaces() noexcept {
    while (IsSpace(s_[pos_])) ++pos_;
    return s_[pos_];
  }
  void SkipCharacter() noexcept { ++pos_; }
  void ReturnTo(uint32_t at) noexcept { pos_ = at; }
  // Reads the operand after any spaces and hands it to `sink`, whose members take
  //   Number(value, at), String(text, at), Error(code, at), Reference(index, at),
  //   Word(at, end) (a name, TRUE or FALSE), Call(at, end) (a name and the
  //   "(" right after it, read), Sign(at, c), Group(at) and Array(at) (the
  //   "+" or "-", "(" or "{" read), and NotOperand(token) for anything else,
  //   which must not return.
  template <class Sink>
  auto ReadOperand(Sink& sink);
  // Where the next operand would begin (after spaces): "(" there, or nowhere.
  bool ParenAfterSpaces(size_t& at) const noexcept {
    at = pos_;
    while (IsSpace(s_[at])) ++at;
    return s_[at] == u'(';
  }

  // Where an operator may come: reads what stands there into Operator().
  // After an operand, a space and then an operand are the intersection;
  // elsewhere (`intersection` false) that operand is read as a token.
  void ReadOperator(bool intersection) {
    size_t pos = pos_;
    while (IsSpace(s_[pos])) ++pos;
    const OperatorInfo& info = LookUpOperator(s_, pos);
    static_cast<OperatorInfo&>(op_) = info;
    op_.start = static_cast<uint32_t>(pos);
    op_.end = static_cast<uint32_t>(pos + info.length);
    if (info.unusual) [[unlikely]]
      ReadUnusualOperator(pos, intersection);
  }
  const OperatorToken& Operator() const noexcept { return op_; }
  void SkipOperator() noexcept { pos_ = op_.end; }
  // Reads the next token, for its faults only: the program is left as it was.
  [[gnu::cold, gnu::noinline]] void CheckNextToken();
  // The next token as a whole, for a fault: pos_ passes over it.
  [[gnu::cold, gnu::noinline]] Token ReadToken();

  // A side of a reference, and a word, as the lexer's source reads them.
  struct Part;
  struct Word;

 private:
  void ReadUnusualOperator(size_t pos, bool intersection);
  void Read(Token& t);
  void ReadNumberOrRows(Token& t);
  // The same after its first digits, up to `i`, read as `integer`.
  void ReadNumberAfterDigits(Token& t, size_t i, uint64_t integer);
  void ReadWordOrReference(Token& t);
  // The word at `at` as an operand: a call (its name ends at `value`, where
  // the "(" is), a reference (`value` its index; pos_ passes over it) or a
  // name, TRUE or FALSE (ending at `value`; pos_ there).
  struct WordRead {
    enum class Kind : uint8_t { Call, Reference, Name } kind;
    uint32_t value;
  };
  WordRead ReadWord(size_t at);
  // The reference after the sheet's name from `at` to the "!" at `end`.
  uint32_t SheetReference(size_t at, size_t end);
  // The word `w` at `at`, with a ":" after it.
  WordRead WordBeforeColon(size_t at, const Word& w);
  uint32_t ReadQuotedSheet();
  TextSpan ReadString();
  uint8_t ReadErrorLiteral();
  void ReadComparison(Token& t, char16_t c);
  // The reference after a sheet prefix, from pos_ on.
  Reference ReadQualified(TextSpan first, TextSpan last);
  // A reference written from `at` (cell, area, whole columns or rows);
  // false when the text there is not one.
  bool ReadReference(size_t at, Reference& out, size_t& end);
  // The reference of the word `w1` at `at`, and `w2` after a ":" that
  // follows it (null: none).
  bool MakeReference(size_t at, const Word& w1, const Word* w2, Reference& out, size_t& end);
  uint32_t AddReference(const Reference& r);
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
  OperatorToken op_;
};

// One side of a reference: a cell "$B$3", a column "B" or a row "3", with
// its numbers as written (1-based; they may lie outside the sheet).
struct Lexer::Part {
  enum class Kind : uint8_t { None, Cell, Column, Row } kind = Kind::None;
  uint32_t column = 0;  // 1-based
  uint32_t row = 0;     // 1-based
  bool column_absolute = false;
  bool row_absolute = false;
};

// A word of names, sheet names and references: where it ends, whether it
// holds "$", and what it says as one side of a reference.
struct Lexer::Word {
  size_t end = 0;
  bool dollar = false;
  Part part;
};

template <class Sink>
auto Lexer::ReadOperand(Sink& sink) {
  // Spaces are a case of the dispatch, so that no test comes before it.
  for (;;) {
    const size_t pos = pos_;
    const auto at = static_cast<uint32_t>(pos);
    uint32_t index;  // of a reference, read by each case that gives one
    switch (StartOf(s_[pos])) {
      case Starts::Space:
        while (IsSpace(s_[pos_])) ++pos_;
        continue;
      case Starts::Dot:
        if (static_cast<char16_t>(s_[pos + 1] - u'0') > 9) FailCharacter(pos);
        [[fallthrough]];
      case Starts::Digit: {
        size_t i = pos;
        uint64_t integer = 0;
        for (; static_cast<char16_t>(s_[i] - u'0') <= 9; ++i)
          integer = integer * 10 + static_cast<uint64_t>(s_[i] - u'0');
        // The usual numbers are read here: an integer of 1 to 15 digits that
        // no ".", "e", "E" or ":" continues, and a decimal of at most 15
        // digits, none after it and no exponent (exact as its digits over a
        // power of ten); any other, out of line.
        const char16_t next = s_[i];
        double value = static_cast<double>(integer);
        if (next == u'.' && i - pos <= 15) {
          size_t f = i + 1;
          uint64_t digits = integer;
          for (; static_cast<char16_t>(s_[f] - u'0') <= 9; ++f)
            digits = digits * 10 + static_cast<uint64_t>(s_[f] - u'0');
          if (f - pos <= 16 && f > i + 1 && (s_[f] | 0x20) != u'e' &&
              ExactDecimal(digits, static_cast<int>(f - pos - 1), static_cast<int>(f - i - 1), value)) {
            pos_ = f;
            return sink.Number(value, at);
          }
        }
        if (i - pos - 1 >= 15 || next == u'.' || next == u':' || (next | 0x20) == u'e') [[unlikely]] {
          Token t;
          ReadNumberAfterDigits(t, i, integer);
          if (t.kind == TokenKind::Reference) {
            index = t.reference;
            break;
          }
          value = t.number;
          i = pos_;
        }
        pos_ = i;
        return sink.Number(value, at);
      }
      case Starts::Word: {
        const WordRead w = ReadWord(pos);
        if (w.kind == WordRead::Kind::Call) {
          pos_ = w.value + 1;
          return sink.Call(at, w.value);
        }
        if (w.kind == WordRead::Kind::Name) return sink.Word(at, w.value);
        index = w.value;
        break;
      }
      case Starts::String: return sink.String(ReadString(), at);
      case Starts::Error: return sink.Error(ReadErrorLiteral(), at);
      case Starts::QuotedSheet: index = ReadQuotedSheet(); break;
      case Starts::Sign: ++pos_; return sink.Sign(at, s_[pos]);
      case Starts::Group: ++pos_; return sink.Group(at);
      case Starts::Array: ++pos_; return sink.Array(at);
      default: return sink.NotOperand(ReadToken());
    }
    return sink.Reference(index, at);
  }
}

}  // namespace brindle::full
