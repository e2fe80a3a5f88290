#include "parse/tokenize.hpp"

#include "core/case.hpp"
#include "core/raise.hpp"

namespace brindle {

namespace {
constexpr std::u16string_view kFunctionListFolded = u"sum,average,count";
}

TokenList::TokenList(const std::vector<std::u16string_view>& tokens) {
  for (std::u16string_view t : tokens) {
    spans_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(t.size())});
    text_.append(t);
  }
}

std::vector<std::u16string> TokenList::Strings() const {
  std::vector<std::u16string> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

bool InFunctionList(std::u16string_view name) noexcept {
  if (name.empty() || name.size() > kFunctionListFolded.size()) return false;
  char16_t folded[kFunctionListFolded.size()];
  for (size_t i = 0; i < name.size(); ++i) folded[i] = FoldCase(name[i]);
  return kFunctionListFolded.find(std::u16string_view(folded, name.size())) != std::u16string_view::npos;
}

std::u16string_view FunctionName(std::u16string_view token) noexcept {
  const size_t p = token.find(u'(');
  return p == std::u16string_view::npos ? kNoFunction : token.substr(0, p);
}

TokenList Tokenize(std::u16string_view text) {
  if (text.size() >= UINT32_MAX) Raise(ErrorNumber::Overflow);
  TokenList list;
  std::u16string& kept = list.text_;
  auto& spans = list.spans_;
  kept.reserve(text.size());
  spans.reserve(text.size() / 3 + 2);

  uint32_t buffer = 0;  // the operand buffer is kept[buffer, end)
  bool in_function = false;
  const auto end = [&] { return static_cast<uint32_t>(kept.size()); };
  const auto flush = [&] {
    if (end() > buffer) spans.push_back({buffer, end() - buffer});
    buffer = end();
  };
  const auto single = [&](char16_t c) {
    kept.push_back(c);
    spans.push_back({end() - 1, 1});
    buffer = end();
  };

  for (const char16_t c : text) {
    switch (c) {
      case u'=':
      case u' ':
        break;
      case u'+':
      case u'-':
      case u'*':
      case u'/':
      case u'^':
        flush();
        single(c);
        break;
      case u'\\':
        flush();
        single(u'/');
        break;
      case u'(':
        if (end() == buffer) {
          single(c);
        } else if (InFunctionList(std::u16string_view(kept).substr(buffer))) {
          kept.push_back(c);
          in_function = true;
        } else {
          flush();
          single(c);
        }
        break;
      case u')':
        if (in_function) {
          in_function = false;
          kept.push_back(c);
        } else {
          flush();
          single(c);
        }
        break;
      default:
        kept.push_back(c);
    }
  }
  flush();
  return list;
}

}  // namespace brindle
