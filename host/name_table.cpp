#include <unordered_map>

#include "brindle/error.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"
#include "core/case.hpp"
#include "host/key_table.hpp"

namespace brindle {
namespace {

std::u16string Folded(std::u16string_view s) {
  std::u16string out;
  AppendFolded(out, s);
  return out;
}

[[noreturn]] void Fail(const std::u16string& message) {
  throw Error(static_cast<int32_t>(ErrorNumber::InvalidArgument), message);
}

}  // namespace

// Each folded name to its workbook-level index and its sheet-level indices
// by sheet number (0: none).
struct NameTable::Index {
  struct Entry {
    uint32_t workbook = 0;
    std::unordered_map<int16_t, uint32_t> by_sheet;
  };
  KeyTable<uint32_t> by_name;  // the folded name to its entry
  std::vector<Entry> entries;
};

NameTable::NameTable(std::vector<DefinedName> names, std::vector<std::u16string> sheetNames)
    : names_(std::move(names)), index_(std::make_unique<Index>()) {
  std::unordered_map<std::u16string, int16_t> sheets;
  for (size_t i = 0; i < sheetNames.size() && i <= INT16_MAX; ++i)
    sheets.emplace(Folded(sheetNames[i]), static_cast<int16_t>(i));
  for (size_t i = 0; i < names_.size(); ++i) {
    const DefinedName& n = names_[i];
    const PaddedKey key(n.name, true);
    const uint32_t* found = index_->by_name.Find(key);
    const auto at = found != nullptr ? *found : static_cast<uint32_t>(index_->entries.size());
    if (found == nullptr) {
      index_->entries.emplace_back();
      index_->by_name.Insert(key, at);
    }
    Index::Entry& entry = index_->entries[at];
    const auto position = static_cast<uint32_t>(i + 1);
    if (!n.sheet) {
      if (entry.workbook != 0) Fail(u"the name \"" + n.name + u"\" is defined twice for the workbook");
      entry.workbook = position;
      continue;
    }
    const auto sheet = sheets.find(Folded(*n.sheet));
    if (sheet == sheets.end()) Fail(u"the name \"" + n.name + u"\" belongs to a sheet the workbook lacks: " + *n.sheet);
    if (!entry.by_sheet.emplace(sheet->second, position).second)
      Fail(u"the name \"" + n.name + u"\" is defined twice for the sheet " + *n.sheet);
  }
}

NameTable::NameTable(NameTable&&) noexcept = default;
NameTable& NameTable::operator=(NameTable&&) noexcept = default;
NameTable::~NameTable() = default;

NameIndex NameTable::NameIndexOf(std::u16string_view name, int16_t sheet) {
  const uint32_t* at = index_->by_name.Find(name, true);
  if (at == nullptr) return {};
  const Index::Entry& entry = index_->entries[*at];
  uint32_t index = entry.workbook;
  if (!entry.by_sheet.empty())
    if (const auto local = entry.by_sheet.find(sheet); local != entry.by_sheet.end()) index = local->second;
  if (index == 0) return {};
  return {index, names_[index - 1].function};
}

std::optional<std::u16string> NameTable::RefersTo(uint32_t index) {
  const DefinedName* n = At(index);
  if (n == nullptr || n->refers_to.empty()) return std::nullopt;
  return n->refers_to;
}

}  // namespace brindle
