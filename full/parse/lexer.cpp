#include "full/parse/lexer.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "biff/ptg.hpp"
#include "brindle/error.hpp"
#include "brindle/value.hpp"
#include "core/numeric.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {

namespace {

using PartKind = Lexer::Part::Kind;

// Characters of names, sheet names and references written without quotes.
constexpr auto kWordChars = [] {
  std::array<bool, 128> t{};
  for (char16_t c = u'a'; c <= u'z'; ++c) t[c] = t[c - 32] = true;
  for (char16_t c = u'0'; c <= u'9'; ++c) t[c] = true;
  for (const char16_t c : {u'_', u'.', u'\\', u'?', u'$'}) t[c] = true;
  return t;
}();

inline bool IsWordChar(char16_t c) noexcept { return c >= 0x80 || kWordChars[c]; }
inline bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
inline bool IsLetter(char16_t c) noexcept { return static_cast<char16_t>((c | 0x20) - u'a') < 26; }
// The largest row number a fault names; past it the message says only that
// the row is outside the sheet.
constexpr uint32_t kMaxShownRow = 9999999;

// The part written as the word that starts at `at`, read until the word
// ends (`end`); false when the word is not one (then `end` is where that was
// seen, and `dollar` whether a "$" came before).
[[gnu::always_inline]] inline bool ReadPart(const char16_t* s, size_t at, Lexer::Part& p, size_t& end,
                                            bool& dollar) noexcept {
  size_t i = at;
  const bool first_dollar = s[i] == u'$';
  i += first_dollar;  // an add, not a branch: "$" is as likely as not
  dollar = first_dollar;
  const size_t letters = i;
  // The numbers are counted in locals, which stay in registers where `p`
  // is in memory.
  uint32_t column = 0, row = 0;
  for (; IsLetter(s[i]); ++i) {
    if (i - letters == 3) return end = i, false;
    column = column * 26 + static_cast<uint32_t>((s[i] | 0x20) - u'a' + 1);
  }
  p.column = column;
  bool row_dollar = first_dollar;
  if (i > letters) {
    p.column_absolute = first_dollar;
    if (!IsWordChar(s[i])) {
      p.kind = PartKind::Column;
      return end = i, true;
    }
    row_dollar = s[i] == u'$';
    i += row_dollar;
    dollar |= row_dollar;
  }
  const size_t digits = i;
  // Rows past the sheet are read as far as a fault message shows them.
  for (; IsDigit(s[i]); ++i)
    if (row <= kMaxShownRow) row = row * 10 + static_cast<uint32_t>(s[i] - u'0');
  p.row = row;
  end = i;
  if (i == digits || IsWordChar(s[i])) return false;
  p.row_absolute = row_dollar;
  p.kind = letters == digits ? PartKind::Row : PartKind::Cell;
  return true;
}

// The word from `at` on, and what it says as a side of a reference; inline
// in ReadWord, which reads nearly every word.
[[gnu::always_inline]] inline Lexer::Word ScanWord(const char16_t* s, size_t at) noexcept {
  Lexer::Word w;
  if (ReadPart(s, at, w.part, w.end, w.dollar)) return w;
  w.part = {};
  // Counted in locals, not in `w`, which a caller may keep in memory.
  size_t end = w.end;
  bool dollar = w.dollar;
  for (; IsWordChar(s[end]); ++end) dollar |= s[end] == u'$';
  w.end = end;
  w.dollar = dollar;
  return w;
}

CellField Field(const Lexer::Part& p, bool first) noexcept {
  CellField f;
  switch (p.kind) {
    case PartKind::Column:  // whole columns: A$1:A$65536
      f.row = first ? 0 : static_cast<uint16_t>(biff::kMaxRows - 1);
      f.row_relative = false;
      f.column = static_cast<uint16_t>(p.column - 1);
      f.column_relative = !p.column_absolute;
      break;
    case PartKind::Row:  // whole rows: $A1:$IV1
      f.column = first ? 0 : static_cast<uint16_t>(biff::kMaxColumns - 1);
      f.column_relative = false;
      f.row = static_cast<uint16_t>(p.row - 1);
      f.row_relative = !p.row_absolute;
      break;
    default:
      f.row = static_cast<uint16_t>(p.row - 1);
      f.column = static_cast<uint16_t>(p.column - 1);
      f.row_relative = !p.row_absolute;
      f.column_relative = !p.column_absolute;
      break;
  }
  return f;
}

// Exchanges `a` and `b` when `mask` is all ones (0: leaves them).
template <class T>
inline void ExchangeIf(uint32_t mask, T& a, T& b) noexcept {
  const uint32_t x = (static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & mask;
  a = static_cast<T>(static_cast<uint32_t>(a) ^ x);
  b = static_cast<T>(static_cast<uint32_t>(b) ^ x);
}

std::string Utf8Upper(std::u16string_view w) {
  std::string s;
  for (const char16_t c : w)
    if (c != u'$') s += static_cast<char>(c >= u'a' && c <= u'z' ? c - 32 : c);
  return s;
}

}  // namespace

Lexer::Lexer(std::u16string_view text, Program& program) noexcept
    : s_(text.data()), n_(text.size()), program_(program), pos_(text.data()[0] == u'=' ? 1 : 0) {}

void Lexer::Fail(size_t at, std::string_view message) const { SyntaxError(text(), at, message); }

void Lexer::FailCharacter(size_t at) const {
  const char16_t c = s_[at];
  std::string shown;
  if (c >= 0x20 && c < 0x7F) {
    shown = "unexpected character \"" + std::string(1, static_cast<char>(c)) + "\"";
  } else {
    shown = "unexpected character U+";
    static const char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(c >> shift) & 0xF];
  }
  Fail(at, shown);
}

void Lexer::FailPart(size_t where, bool column, uint32_t row) const {
  if (column) {
    const size_t letters = where + (s_[where] == u'$' ? 1 : 0);
    size_t n = letters;
    while (IsLetter(s_[n])) ++n;
    Fail(where, "column " + Utf8Upper(text().substr(letters, n - letters)) + " is outside the sheet");
  }
  Fail(where, row == 0 ? std::string("row 0 is outside the sheet")
              : row > kMaxShownRow ? std::string("the row number is outside the sheet")
                              : "row " + std::to_string(row) + " is outside the sheet");
}

void Lexer::FailInvalid(size_t at, size_t end) const {
  Fail(at, "invalid reference \"" + Utf8Upper(text().substr(at, end - at)) + "\"");
}

size_t Lexer::WordEnd(size_t at) const noexcept {
  while (IsWordChar(s_[at])) ++at;
  return at;
}

Lexer::Word Lexer::Scan(size_t at) const noexcept { return ScanWord(s_, at); }

Lexer::WordRead Lexer::ReadWord(size_t at) {
  const Word w = ScanWord(s_, at);
  const auto end = static_cast<uint32_t>(w.end);
  const char16_t next = s_[end];
  if (next == u'(' && !w.dollar) return {WordRead::Kind::Call, end};
  // Sheet!A1 and First:Last!A1, and the words before ":", out of line.
  if (next == u'!') return {WordRead::Kind::Reference, SheetReference(at, end)};
  if (next == u':') return WordBeforeColon(at, w);
  if (w.part.kind != PartKind::Cell) {
    if (w.dollar) FailInvalid(at, end);
    pos_ = end;
    return {WordRead::Kind::Name, end};
  }
  // One cell, the usual reference.
  const Part& p = w.part;
  if (p.column > biff::kMaxColumns) FailPart(at, true, 0);
  if (p.row == 0 || p.row > biff::kMaxRows) FailPart(at, false, p.row);
  Reference& r = program_.references.emplace_back();
  r.first = Field(p, true);
  r.last = r.first;
  pos_ = end;
  return {WordRead::Kind::Reference, static_cast<uint32_t>(program_.references.size() - 1)};
}

uint32_t Lexer::SheetReference(size_t at, size_t end) {
  const TextSpan sheet = program_.AddText(text().substr(at, end - at));
  pos_ = end + 1;
  return AddReference(ReadQualified(sheet, sheet));
}

Lexer::WordRead Lexer::WordBeforeColon(size_t at, const Word& w) {
  const size_t end = w.end;
  const Word w2 = Scan(end + 1);
  if (s_[w2.end] == u'!' && w2.end > end + 1) {
    const TextSpan first = program_.AddText(text().substr(at, end - at));
    const TextSpan last = program_.AddText(text().substr(end + 1, w2.end - end - 1));
    pos_ = w2.end + 1;
    return {WordRead::Kind::Reference, AddReference(ReadQualified(first, last))};
  }
  Reference r;
  size_t ref_end;
  if (MakeReference(at, w, &w2, r, ref_end)) {
    pos_ = ref_end;
    return {WordRead::Kind::Reference, AddReference(r)};
  }
  if (w.dollar) FailInvalid(at, end);
  pos_ = end;
  return {WordRead::Kind::Name, static_cast<uint32_t>(end)};
}

void Lexer::Read(Token& t) {
  const char16_t* const s = s_;
  size_t pos = pos_;
  while (IsSpace(s[pos])) ++pos;
  t.space_before = pos != pos_;
  pos_ = pos;
  t.start = static_cast<uint32_t>(pos);
  t.punct = Punct::None;
  const char16_t c = s[pos];
  switch (StartOf(c)) {
    case Starts::Punct: case Starts::Sign: case Starts::Group: case Starts::Array:
      t.kind = TokenKind::Operator;
      t.punct = kSingleOperators[c];
      pos_ = pos + 1;
      break;
    case Starts::Word: ReadWordOrReference(t); break;
    case Starts::Digit: ReadNumberOrRows(t); break;
    case Starts::Compare: ReadComparison(t, c); break;
    case Starts::Dot:
      if (!IsDigit(s[pos + 1])) FailCharacter(pos);
      ReadNumberOrRows(t);
      break;
    case Starts::String:
      ReadString();
      t.kind = TokenKind::String;
      break;
    case Starts::Error:
      t.code = ReadErrorLiteral();
      t.kind = TokenKind::ErrorLiteral;
      break;
    case Starts::QuotedSheet:
      t.reference = ReadQuotedSheet();
      t.kind = TokenKind::Reference;
      break;
    case Starts::Workbook: Fail(pos, "references to other workbooks are not supported");
    case Starts::Nothing:
      if (pos < n_) FailCharacter(pos);
      t.kind = TokenKind::End;
      break;
    case Starts::Space: FailCharacter(pos);
  }
  t.end = static_cast<uint32_t>(pos_);
}

Token Lexer::ReadToken() {
  Token t;
  Read(t);
  return t;
}

void Lexer::CheckNextToken() {
  const size_t pos = pos_, references = program_.references.size(), text = program_.text.size();
  ReadToken();
  pos_ = pos;
  program_.references.resize(references);
  program_.text.resize(text);
}

void Lexer::ReadUnusualOperator(size_t pos, bool intersection) {
  if (op_.end_of_formula) {
    if (pos < n_) FailCharacter(pos);
    return;
  }
  if (op_.reference[0] == 2 && intersection && pos != pos_) return;
  // An operand with no space before it, or no operator at all: the token
  // there, as a whole, for the fault that follows (or its own). Where the
  // lexer stands does not change, as for any operator read.
  const size_t before = pos_;
  const Token t = ReadToken();
  pos_ = before;
  op_ = OperatorToken{};
  op_.start = t.start;
  op_.end = t.end;
  op_.punct = t.punct;
}

uint32_t Lexer::AddReference(const Reference& r) {
  const auto index = static_cast<uint32_t>(program_.references.size());
  program_.references.push_back(r);
  return index;
}

void Lexer::ReadNumberOrRows(Token& t) {
  size_t i = pos_;
  uint64_t integer = 0;
  for (; IsDigit(s_[i]); ++i) integer = integer * 10 + static_cast<uint64_t>(s_[i] - u'0');
  ReadNumberAfterDigits(t, i, integer);
}

void Lexer::ReadNumberAfterDigits(Token& t, size_t i, uint64_t integer) {
  const char16_t* const s = s_;
  // "1:3", "2:$5": whole rows.
  if (s[i] == u':' && (IsDigit(s[i + 1]) || s[i + 1] == u'$')) {
    Reference r;
    size_t end;
    if (ReadReference(pos_, r, end)) {
      t.kind = TokenKind::Reference;
      t.reference = AddReference(r);
      pos_ = end;
      return;
    }
  }
  const size_t integer_end = i;
  uint64_t digits = integer;
  if (s[i] == u'.')
    for (++i; IsDigit(s[i]); ++i) digits = digits * 10 + static_cast<uint64_t>(s[i] - u'0');
  const size_t fraction_end = i;
  if (s[i] == u'e' || s[i] == u'E') {
    size_t e = i + 1;
    if (s[e] == u'+' || s[e] == u'-') ++e;
    const size_t exponent = e;
    while (IsDigit(s[e])) ++e;
    if (e == exponent) Fail(i, "the exponent of a number has no digits");
    i = e;
  }
  t.kind = TokenKind::Number;
  if (i == integer_end && integer_end - pos_ <= 15) {
    t.number = static_cast<double>(integer);
  } else if (i == fraction_end && i > integer_end && i - pos_ <= 16 &&
             ExactDecimal(digits, static_cast<int>(i - pos_ - 1), static_cast<int>(i - integer_end - 1), t.number)) {
    // a decimal of at most 15 digits: exact as its digits over a power of ten
  } else {
    try {
      t.number = NumericToDouble(text().substr(pos_, i - pos_));
    } catch (const Error&) {
      Fail(pos_, "the number is too large");
    }
  }
  pos_ = i;
}

// The characters go into the program's text as they are read, "" as ".
TextSpan Lexer::ReadString() {
  const char16_t* const s = s_;
  std::u16string& out = program_.text;
  const size_t offset = out.size();
  size_t i = pos_ + 1;
  for (;; ++i) {
    if (s[i] == u'"') {
      if (s[i + 1] != u'"') break;
      ++i;
    } else if (s[i] == 0 && i >= n_) {
      Fail(pos_, "the string has no closing quote");
    }
    out.push_back(s[i]);
  }
  const size_t chars = out.size() - offset;
  if (chars > biff::kMaxStringChars) Fail(pos_, "a string has at most 255 characters");
  pos_ = i + 1;
  return {static_cast<uint32_t>(offset), static_cast<uint32_t>(chars)};
}

namespace {

// An error literal as two words of four characters, its first four and its
// last four (they overlap but in "#N/A"), compared with the text at once:
// each character of the text, with the 0x20 bit of a letter's place set,
// must equal the literal's in lower case. No other character folds to one
// of its letters.
struct Literal {
  uint8_t length;
  ErrorCode code;
  uint64_t head, head_case, tail, tail_case;
};

constexpr uint64_t Word4(std::u16string_view chars, bool letters_only) noexcept {
  std::array<char16_t, 4> w{};
  for (size_t i = 0; i < 4; ++i) {
    const char16_t c = chars[i];
    w[i] = !letters_only ? c : c >= u'a' && c <= u'z' ? char16_t{0x20} : char16_t{0};
  }
  return std::bit_cast<uint64_t>(w);
}

constexpr Literal MakeLiteral(std::u16string_view lower, ErrorCode code) noexcept {
  const std::u16string_view last = lower.substr(lower.size() - 4);
  return {static_cast<uint8_t>(lower.size()), code, Word4(lower, false), Word4(lower, true), Word4(last, false),
          Word4(last, true)};
}

inline uint64_t Load4(const char16_t* s) noexcept {
  uint64_t w;
  std::memcpy(&w, s, sizeof w);
  return w;
}

}  // namespace

uint8_t Lexer::ReadErrorLiteral() {
  // No literal begins another: the characters after "#" choose the one it
  // can be, each read only when the one before it is not the NUL.
  static constexpr Literal kDiv0 = MakeLiteral(u"#div/0!", ErrorCode::Div0),
                           kValue = MakeLiteral(u"#value!", ErrorCode::Value),
                           kRef = MakeLiteral(u"#ref!", ErrorCode::Ref), kNull = MakeLiteral(u"#null!", ErrorCode::Null),
                           kNum = MakeLiteral(u"#num!", ErrorCode::Num), kName = MakeLiteral(u"#name?", ErrorCode::Name),
                           kNA = MakeLiteral(u"#n/a", ErrorCode::NA);
  const char16_t* const s = s_ + pos_;
  const Literal* l = nullptr;
  switch (s[1] | 0x20) {
    case u'd': l = &kDiv0; break;
    case u'v': l = &kValue; break;
    case u'r': l = &kRef; break;
    case u'n':
      switch (s[2] | 0x20) {
        case u'u': l = (s[3] | 0x20) == u'l' ? &kNull : &kNum; break;
        case u'a': l = &kName; break;
        case u'/': l = &kNA; break;
        default: break;
      }
      break;
    default: break;
  }
  // Its characters are read only when the text holds as many.
  if (l == nullptr || n_ - pos_ < l->length || (Load4(s) | l->head_case) != l->head ||
      (Load4(s + l->length - 4) | l->tail_case) != l->tail)
    Fail(pos_, "unknown error literal");
  pos_ += l->length;
  return static_cast<uint8_t>(l->code);
}

uint32_t Lexer::ReadQuotedSheet() {
  const char16_t* const s = s_;
  const size_t start = pos_;
  // The unquoted name goes straight into the program's text.
  std::u16string& name = program_.text;
  const size_t offset = name.size();
  size_t colon = std::u16string::npos;
  size_t i = pos_ + 1;
  for (;;) {
    // A run of plain characters, copied at once.
    const size_t run = i;
    for (; s[i] != u'\'' && s[i] != u'[' && s[i] != 0; ++i)
      if (s[i] == u':' && colon == std::u16string::npos) colon = name.size() + (i - run);
    name.append(s + run, i - run);
    if (s[i] == u'\'') {
      if (s[i + 1] != u'\'') break;
      ++i;  // '' is one '
    } else if (s[i] == 0 && i >= n_) {
      Fail(start, "the quoted sheet name has no closing quote");
    } else if (s[i] == u'[') {
      Fail(start, "references to other workbooks are not supported");
    }
    name.push_back(s[i++]);  // the ', or a NUL within the text
  }
  pos_ = i + 1;
  if (s[pos_] != u'!') Fail(pos_, "\"!\" expected after a quoted sheet name");
  ++pos_;
  // 'First:Last'!A1 names a span; a sheet name cannot hold ":".
  const auto at = [](size_t from, size_t to) {
    return TextSpan{static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)};
  };
  const TextSpan first = at(offset, colon == std::u16string::npos ? name.size() : colon);
  const TextSpan last = colon == std::u16string::npos ? first : at(colon + 1, name.size());
  if (first.length == 0 || last.length == 0) Fail(start, "a sheet name is empty");
  return AddReference(ReadQualified(first, last));
}

void Lexer::ReadWordOrReference(Token& t) {
  const WordRead w = ReadWord(pos_);
  t.kind = w.kind == WordRead::Kind::Reference ? TokenKind::Reference : TokenKind::Word;
  if (w.kind == WordRead::Kind::Reference) t.reference = w.value;
  if (w.kind == WordRead::Kind::Call) pos_ = w.value;  // a function's name
}

Reference Lexer::ReadQualified(TextSpan first, TextSpan last) {
  Reference r;
  size_t end;
  if (s_[pos_] == u'#') Fail(pos_, "a deleted reference (#REF!) is not supported");
  if (!ReadReference(pos_, r, end)) {
    if (WordEnd(pos_) > pos_) Fail(pos_, "names qualified by a sheet are not supported");
    Fail(pos_, "a reference expected after the sheet name");
  }
  r.has_sheets = true;
  r.first_sheet = first;
  r.last_sheet = last;
  pos_ = end;
  return r;
}

bool Lexer::ReadReference(size_t at, Reference& out, size_t& end) {
  const Word w = Scan(at);
  if (s_[w.end] == u':') {
    const Word w2 = Scan(w.end + 1);
    return MakeReference(at, w, &w2, out, end);
  }
  return MakeReference(at, w, nullptr, out, end);
}

bool Lexer::MakeReference(size_t at, const Word& w1, const Word* w2, Reference& out, size_t& end) {
  // A cell, or two parts of a kind joined by ":".
  const Part& p1 = w1.part;
  const bool pair = w2 != nullptr && w2->part.kind == p1.kind && p1.kind != PartKind::None;
  if (!pair && p1.kind != PartKind::Cell) return false;
  const auto check = [&](const Part& p, size_t where) {
    if (p.kind != PartKind::Row && p.column > biff::kMaxColumns) FailPart(where, true, 0);
    if (p.kind != PartKind::Column && (p.row == 0 || p.row > biff::kMaxRows)) FailPart(where, false, p.row);
  };
  check(p1, at);
  out.first = Field(p1, true);
  out.area = pair;
  if (!pair) {
    out.last = out.first;
    end = w1.end;
    return true;
  }
  check(w2->part, w1.end + 1);
  out.last = Field(w2->part, false);
  // B2:A1 is the area A1:B2: each corner's row and column, with its "$",
  // go where they belong, as spreadsheet programs store the area. Either
  // order is as likely, so the exchange is done by masks, not a branch.
  const uint32_t rows = out.first.row > out.last.row ? 0xFFFFFFFF : 0;
  const uint32_t columns = out.first.column > out.last.column ? 0xFFFFFFFF : 0;
  ExchangeIf(rows, out.first.row, out.last.row);
  ExchangeIf(rows, out.first.row_relative, out.last.row_relative);
  ExchangeIf(columns, out.first.column, out.last.column);
  ExchangeIf(columns, out.first.column_relative, out.last.column_relative);
  end = w2->end;
  return true;
}

void Lexer::ReadComparison(Token& t, char16_t c) {
  const char16_t next = s_[pos_ + 1];
  t.kind = TokenKind::Operator;
  if (c == u'<')
    t.punct = next == u'>' ? Punct::Ne : next == u'=' ? Punct::Le : Punct::Lt;
  else
    t.punct = next == u'=' ? Punct::Ge : Punct::Gt;
  pos_ += t.punct == Punct::Lt || t.punct == Punct::Gt ? 1 : 2;
}

}  // namespace brindle::full
