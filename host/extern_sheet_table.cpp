#include "brindle/host_objects.hpp"

#include <array>

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "host/folded_key.hpp"

namespace brindle {
// Folded sheet names to sheet numbers; the first of two names that fold
// alike wins.
struct ExternSheetTable::Names {
  FoldedMap<uint16_t> map;
  // The last spans asked for, as written, with their answers: a formula
  // names the same few spans again and again.
  struct Recent {
    std::u16string first, last;
    int32_t index = -1;
  };
  std::array<Recent, 8> recent;
  size_t next = 0;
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
  for (const Names::Recent& r : by_folded_name_->recent)
    if (r.index >= 0 && r.first == first && r.last == last) return r.index;

  uint16_t a = SheetNumber(first), b = SheetNumber(last);
  if (a > b) std::swap(a, b);
  size_t index = 0;
  while (index < entries_.size() && (entries_[index].first != a || entries_[index].last != b)) ++index;
  if (index == entries_.size()) {
    if (entries_.size() >= 0xFFFF)
      throw Error(static_cast<int32_t>(ErrorNumber::Overflow), "too many EXTERNSHEET entries");
    entries_.push_back({0, a, b});
  }
  Names::Recent& slot = by_folded_name_->recent[by_folded_name_->next++ % by_folded_name_->recent.size()];
  slot.first.assign(first);
  slot.last.assign(last);
  slot.index = static_cast<int32_t>(index);
  return slot.index;
}

}  // namespace brindle
