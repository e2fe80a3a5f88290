#include "core/case.hpp"

#include <algorithm>

#include "core/case_tables.hpp"

namespace brindle {
namespace {

char16_t Lookup(const detail::CaseMapping* table, unsigned count, char16_t c) noexcept {
  const detail::CaseMapping* end = table + count;
  const detail::CaseMapping* it =
      std::lower_bound(table, end, c, [](const detail::CaseMapping& m, char16_t v) { return m.from < v; });
  return (it != end && it->from == c) ? it->to : c;
}

}  // namespace

char16_t FoldSlow(char16_t c) noexcept { return Lookup(detail::kSimpleFolding, detail::kSimpleFoldingCount, c); }
char16_t UpperSlow(char16_t c) noexcept { return Lookup(detail::kSimpleUpper, detail::kSimpleUpperCount, c); }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

void AppendFolded(std::u16string& out, std::u16string_view s) {
  for (char16_t c : s) out.push_back(FoldCase(c));
}

}  // namespace brindle
