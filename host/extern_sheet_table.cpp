#include "brindle/host_objects.hpp"

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "host/folded_key.hpp"

namespace brindle {
// Folded sheet names to sheet numbers; the first of two names that fold
// alike wins.
struct ExternSheetTable::Names {
  FoldedMap<uint16_t> map;
};

ExternSheetTable::ExternSheetTable(std::vector<std::u16string> sheetNames)
    : names_(std::move(sheetNames)), by_folded_name_(std::make_unique<Names>()) {
  if (names_.size() > 0xFFFF) throw Error(static_cast<int32_t>(ErrorNumber::Overflow), "too many sheets");
  for (size_t i = 0; i < names_.size(); ++i) by_folded_name_->map.emplace(Folded(names_[i]), static_cast<uint16_t>(i));
}

ExternSheetTable::ExternSheetTable(ExternSheetTable&&) noexcept = default;
ExternSheetTable& ExternSheetTable::operator=(ExternSheetTable&&) noexcept = default;
ExternSheetTable::~ExternSheetTable() = default;

uint16_t ExternSheetTable::SheetNumber(std::u16string_view name) const {
  const uint16_t* found = FindFolded(by_folded_name_->map, name);
  if (found == nullptr)
    throw Error(static_cast<int32_t>(ErrorNumber::InvalidArgument),
                u"The workbook has no sheet named \"" + std::u16string(name) + u"\"");
  return *found;
}

int32_t ExternSheetTable::XtiIndex(std::u16string_view first, std::u16string_view last) {
  if (first.empty() && last.empty()) return 0;
  uint16_t a = SheetNumber(first), b = SheetNumber(last);
  if (a > b) std::swap(a, b);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == a && entries_[i].last == b) return static_cast<int32_t>(i);
  if (entries_.size() >= 0xFFFF)
    throw Error(static_cast<int32_t>(ErrorNumber::Overflow), "too many EXTERNSHEET entries");
  entries_.push_back({0, a, b});
  return static_cast<int32_t>(entries_.size() - 1);
}

}  // namespace brindle
