#include "parse/tokenize.hpp"

#include <algorithm>
#include <array>

#include "core/case.hpp"
#include "core/raise.hpp"

namespace brindle {

namespace {

constexpr std::u16string_view kFunctionListFolded = u"sum,average,count";

// What Tokenize does with a character below 128; every other character is
// ordinary: it joins the operand buffer.
enum Class : uint8_t { kOrdinary, kDropped, kOperator, kBackslash, kOpen, kClose };

constexpr auto kClasses = [] {
  std::array<uint8_t, 128> t{};
  t['='] = t[' '] = kDropped;
  t['+'] = t['-'] = t['*'] = t['/'] = t['^'] = kOperator;
  t['\\'] = kBackslash;
  t['('] = kOpen;
  t[')'] = kClose;
  return t;
}();

inline uint8_t ClassOf(char16_t c) { return c < 128 ? kClasses[c] : uint8_t{kOrdinary}; }

constexpr auto kBits = [] {
  std::array<uint16_t, 128> t{};
  for (auto& b : t) b = kHasOther;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = kHasDigit;
  t['.'] = kHasPoint;
  t['E'] = t['e'] = kHasExponent;
  t['+'] = t['-'] = kHasSign;
  t['('] = kHasParen;
  t['!'] = kHasBang;
  t[':'] = kHasColon;
  return t;
}();

char16_t KindOf(std::u16string_view t) {
  if (t.size() != 1) return 0;
  switch (t[0]) {
    case u'+': case u'-': case u'*': case u'/': case u'^': case u'(': case u')': case u' ':
      return t[0];
    default:
      return 0;
  }
}

}  // namespace

uint16_t BitsOf(char16_t c) noexcept { return c < 128 ? kBits[c] : uint16_t{kHasOther}; }

uint16_t BitsOf(std::u16string_view token) noexcept {
  uint16_t bits = 0;
  for (const char16_t c : token) bits |= BitsOf(c);
  return bits;
}

void TokenList::Own(size_t chars, size_t spans) {
  own_chars_.reset(new char16_t[chars == 0 ? 1 : chars]);
  own_spans_.reset(new Span[spans == 0 ? 1 : spans]);
  chars_ = own_chars_.get();
  spans_ = own_spans_.get();
}

TokenList::TokenList(const std::vector<std::u16string_view>& tokens) {
  size_t chars = 0;
  for (std::u16string_view t : tokens) chars += t.size();
  Own(chars, tokens.size());
  uint32_t start = 0;
  for (std::u16string_view t : tokens) {
    std::copy(t.begin(), t.end(), chars_ + start);
    spans_[count_++] = {start, static_cast<uint32_t>(t.size()), KindOf(t), BitsOf(t)};
    start += static_cast<uint32_t>(t.size());
  }
}

std::vector<std::u16string> TokenList::Strings() const {
  std::vector<std::u16string> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

bool InFunctionList(std::u16string_view name) noexcept {
  const size_t n = name.size();
  if (n == 0 || n > kFunctionListFolded.size()) return false;
  char16_t folded[kFunctionListFolded.size()];
  for (size_t i = 0; i < n; ++i) folded[i] = FoldCase(name[i]);
  for (size_t start = 0; start + n <= kFunctionListFolded.size(); ++start) {
    size_t k = 0;
    while (k < n && kFunctionListFolded[start + k] == folded[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

std::u16string_view FunctionName(std::u16string_view token) noexcept {
  const size_t p = token.find(u'(');
  return p == std::u16string_view::npos ? kNoFunction : token.substr(0, p);
}

TokenList Tokenize(std::u16string_view text) {
  TokenList list;
  Tokenize(text, list);
  return list;
}

void Tokenize(std::u16string_view text, TokenList& out) {
  if (text.size() >= UINT32_MAX) Raise(ErrorNumber::Overflow);
  if (!out.borrowed_) out.Own(text.size(), text.size());
  char16_t* const kept = out.chars_;
  TokenList::Span* const spans = out.spans_;
  size_t count = 0;

  uint32_t end = 0;     // characters kept so far
  uint32_t buffer = 0;  // the operand buffer is kept[buffer, end)
  uint16_t bits = 0;     // of the operand buffer
  bool in_function = false;
  const auto flush = [&] {
    if (end > buffer) spans[count++] = {buffer, end - buffer, 0, bits};
    buffer = end;
    bits = 0;
  };
  const auto single = [&](char16_t c) {
    kept[end] = c;
    spans[count++] = {end, 1, c, kBits[c]};
    buffer = ++end;
  };
  const auto append = [&](char16_t c) {
    kept[end++] = c;
    bits |= c < 128 ? kBits[c] : uint16_t{kHasOther};
  };

  const char16_t* p = text.data();
  const char16_t* const last = p + text.size();
  while (p != last) {
    const char16_t c = *p++;
    const uint8_t cls = ClassOf(c);
    if (cls == kOrdinary) {
      append(c);
      // The rest of the run of ordinary characters.
      while (p != last && ClassOf(*p) == kOrdinary) append(*p++);
    } else if (cls == kOperator || cls == kBackslash) {
      flush();
      single(cls == kOperator ? c : u'/');
    } else if (cls == kOpen) {
      if (end == buffer) {
        single(c);
      } else if (InFunctionList(std::u16string_view(kept + buffer, end - buffer))) {
        append(c);
        in_function = true;
      } else {
        flush();
        single(c);
      }
    } else if (cls == kClose) {
      if (in_function) {
        in_function = false;
        append(c);
      } else {
        flush();
        single(c);
      }
    }
    // kDropped: "=" and " " are left out wherever they stand.
  }
  flush();
  out.count_ = count;
}

}  // namespace brindle
