#include "brindle/host_objects.hpp"

#include <algorithm>

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "host/key_table.hpp"

namespace brindle {

// Folded sheet names to sheet numbers (the first of two names that fold
// alike wins), and spans as written to their answers: a workbook names the
// same few spans again and again. A span's key is the length of the first
// name, then both names.
struct ExternSheetTable::Names {
  KeyTable<uint16_t> map;
  KeyTable<int32_t> answers;
};

namespace {

// The key of a span in `answers`, built on the stack for short names.
class SpanKey {
 public:
  SpanKey(std::u16string_view first, std::u16string_view last) {
    const size_t n = 2 + first.size() + last.size();
    char16_t* p = n <= std::size(small_) ? small_ : (large_.resize(n), large_.data());
    p[0] = static_cast<char16_t>(first.size() & 0xFFFF);
    p[1] = static_cast<char16_t>(first.size() >> 16);
    std::copy(first.begin(), first.end(), p + 2);
    std::copy(last.begin(), last.end(), p + 2 + first.size());
    view_ = std::u16string_view(p, n);
  }
  std::u16string_view view() const noexcept { return view_; }

 private:
  char16_t small_[64];
  std::u16string large_;
  std::u16string_view view_;
};

}  // namespace

ExternSheetTable::ExternSheetTable(std::vector<std::u16string> sheetNames)
    : names_(std::move(sheetNames)), by_folded_name_(std::make_unique<Names>()) {
  if (names_.size() > 0xFFFF) throw Error(static_cast<int32_t>(ErrorNumber::Overflow), "too many sheets");
  for (size_t i = 0; i < names_.size(); ++i)
    by_folded_name_->map.Insert(PaddedKey(names_[i], true), static_cast<uint16_t>(i));
}

ExternSheetTable::ExternSheetTable(ExternSheetTable&&) noexcept = default;
ExternSheetTable& ExternSheetTable::operator=(ExternSheetTable&&) noexcept = default;
ExternSheetTable::~ExternSheetTable() = default;

uint16_t ExternSheetTable::SheetNumber(std::u16string_view name) const {
  const uint16_t* found = by_folded_name_->map.Find(name, true);
  if (found == nullptr)
    throw Error(static_cast<int32_t>(ErrorNumber::InvalidArgument),
                u"The workbook has no sheet named \"" + std::u16string(name) + u"\"");
  return *found;
}

int32_t ExternSheetTable::XtiIndex(std::u16string_view first, std::u16string_view last) {
  if (first.empty() && last.empty()) return 0;
  const SpanKey span(first, last);
  if (const int32_t* known = by_folded_name_->answers.Find(span.view(), false)) return *known;

  uint16_t a = SheetNumber(first), b = SheetNumber(last);
  if (a > b) std::swap(a, b);
  size_t index = 0;
  while (index < entries_.size() && (entries_[index].first != a || entries_[index].last != b)) ++index;
  if (index == entries_.size()) {
    if (entries_.size() >= 0xFFFF)
      throw Error(static_cast<int32_t>(ErrorNumber::Overflow), "too many EXTERNSHEET entries");
    entries_.push_back({0, a, b});
  }
  by_folded_name_->answers.Insert(PaddedKey(span.view(), false), static_cast<int32_t>(index));
  return static_cast<int32_t>(index);
}

}  // namespace brindle
