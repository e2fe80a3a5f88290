// What may stand where an operator may come, after an operand: every
// operator of one or two characters, each with all the parser asks of it,
// found by two table lookups and no branch on the character.
#pragma once

#include <array>
#include <cstdint>

#include "biff/ptg.hpp"
#include "full/parse/characters.hpp"

namespace brindle::full {

// An operator token's character(s); None for every other token.
enum class Punct : uint8_t {
  Plus, Minus, Star, Slash, Caret, Amp, Percent, Eq, Ne, Lt, Le, Gt, Ge,
  Colon, Comma, Semicolon, LParen, RParen, LBrace, RBrace, None,
};

// What stands after an operand, as far as the lexer's tables tell: one
// entry for each operator; `unusual` marks what they alone cannot tell: the
// end of the text, an operand (the intersection after a space), or anything
// else, read as a whole token. Eight bytes, copied as one.
struct OperatorInfo {
  Punct punct = Punct::None;
  int8_t level = -1;   // a binary operator's precedence, 0 the loosest; -1: none
  uint8_t code = 0;    // a binary operator's ptg
  // As a reference operator outside a group and in one (where "," is the
  // union, 1): ":" 3, the intersection 2; 0: none. Indexed, not branched on.
  uint8_t reference[2] = {0, 0};
  uint8_t length = 0;  // its characters; the intersection takes none
  bool end_of_formula = false;
  bool unusual = false;
};
static_assert(sizeof(OperatorInfo) == 8);

struct OperatorToken : OperatorInfo {
  uint32_t start = 0;  // UTF-16 index, after any spaces
  uint32_t end = 0;    // one past it
};

namespace operator_detail {

constexpr OperatorInfo Entry(Punct punct, uint8_t length, int8_t level = -1, uint8_t code = 0) noexcept {
  OperatorInfo t;
  t.punct = punct;
  t.length = length;
  t.level = level;
  t.code = code;
  return t;
}

constexpr OperatorInfo Unusual(Punct punct = Punct::None, uint8_t reference = 0) noexcept {
  OperatorInfo t;
  t.punct = punct;
  t.reference[0] = t.reference[1] = reference;
  t.unusual = true;
  return t;
}

// The entries: first what needs a second look, then the operators; "<"
// and ">" are followed by the pairs they begin, chosen by the character
// after them.
enum Index : uint8_t { kOther, kOperand, kGroup, kArray, kEnd, kSingles, kLess = kSingles + 13, kGreater = kLess + 3 };

inline constexpr auto kEntries = [] {
  std::array<OperatorInfo, kGreater + 2> t{};
  t[kOther] = Unusual();
  t[kOperand] = Unusual(Punct::None, 2);
  t[kGroup] = Unusual(Punct::LParen, 2);
  t[kArray] = Unusual(Punct::LBrace, 2);
  t[kEnd] = Unusual();
  t[kEnd].end_of_formula = true;
  const OperatorInfo singles[] = {
      Entry(Punct::Plus, 1, 2, biff::kPtgAdd),  Entry(Punct::Minus, 1, 2, biff::kPtgSub),
      Entry(Punct::Star, 1, 3, biff::kPtgMul),  Entry(Punct::Slash, 1, 3, biff::kPtgDiv),
      Entry(Punct::Caret, 1, 4, biff::kPtgPower), Entry(Punct::Amp, 1, 1, biff::kPtgConcat),
      Entry(Punct::Eq, 1, 0, biff::kPtgEq),     Entry(Punct::Percent, 1),
      Entry(Punct::Colon, 1),                   Entry(Punct::Comma, 1),
      Entry(Punct::Semicolon, 1),               Entry(Punct::RParen, 1),
      Entry(Punct::RBrace, 1)};
  static_assert(std::size(singles) == kLess - kSingles);
  for (size_t i = 0; i < std::size(singles); ++i) t[kSingles + i] = singles[i];
  t[kSingles + 8].reference[0] = t[kSingles + 8].reference[1] = 3;  // ":"
  t[kSingles + 9].reference[1] = 1;                                  // ","
  t[kLess] = Entry(Punct::Lt, 1, 0, biff::kPtgLt);
  t[kLess + 1] = Entry(Punct::Le, 2, 0, biff::kPtgLe);
  t[kLess + 2] = Entry(Punct::Ne, 2, 0, biff::kPtgNe);
  t[kGreater] = Entry(Punct::Gt, 1, 0, biff::kPtgGt);
  t[kGreater + 1] = Entry(Punct::Ge, 2, 0, biff::kPtgGe);
  return t;
}();

// For each ASCII character (U+0080 on read as a letter): its entry in the
// low five bits, and in the high three which of "=" (1) and ">" (2) after
// it choose a following entry instead.
inline constexpr auto kLeads = [] {
  std::array<uint8_t, 128> t{};
  for (size_t c = 0; c < 128; ++c) t[c] = StartsOperand(kStarts[c]) ? kOperand : kOther;
  t[u'('] = kGroup;
  t[u'{'] = kArray;
  t[0] = kEnd;
  const char16_t singles[] = u"+-*/^&=%:,;)}";
  for (size_t i = 0; singles[i] != 0; ++i) t[singles[i]] = static_cast<uint8_t>(kSingles + i);
  t[u'<'] = static_cast<uint8_t>(kLess | 3 << 5);
  t[u'>'] = static_cast<uint8_t>(kGreater | 1 << 5);
  return t;
}();

}  // namespace operator_detail

// The entry of what stands at `s[pos]`, which is not a space; `s` ends in
// a NUL.
inline const OperatorInfo& LookUpOperator(const char16_t* s, size_t pos) noexcept {
  using namespace operator_detail;
  const char16_t c = s[pos];
  const uint8_t lead = kLeads[c < 0x80 ? c : u'A'];
  const unsigned choices = lead >> 5;
  // Only "<" and ">" look further, and never past the NUL.
  const char16_t next = s[pos + (choices != 0)];
  const unsigned pair = (unsigned{next == u'='} | unsigned{next == u'>'} << 1) & choices;
  return kEntries[(lead & 31u) + pair];
}

}  // namespace brindle::full
