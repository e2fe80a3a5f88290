#include "brindle/host_objects.hpp"
#include "host/key_table.hpp"

namespace brindle {

// Folded keys to cell objects (null for an item that is not a cell).
struct CellTable::Map {
  KeyTable<CellObject*> cells;
};

CellTable::CellTable() : map_(std::make_unique<Map>()) {}
CellTable::CellTable(CellTable&&) noexcept = default;
CellTable& CellTable::operator=(CellTable&&) noexcept = default;
CellTable::~CellTable() = default;

bool CellTable::Insert(std::u16string_view key, CellObject* cell) {
  return map_->cells.Insert(PaddedKey(key, true), cell);
}

bool CellTable::Add(std::u16string_view key, CellValue value) {
  const PaddedKey folded(key, true);
  if (map_->cells.Find(folded) != nullptr) return false;
  return map_->cells.Insert(folded, &owned_.emplace_back(std::move(value)));
}

bool CellTable::AddObject(std::u16string_view key, CellObject* cell) { return Insert(key, cell); }
bool CellTable::AddNonCell(std::u16string_view key) { return Insert(key, nullptr); }

CellObject* CellTable::Item(std::u16string_view key) {
  CellObject* const* found = map_->cells.Find(key, true);
  return found == nullptr ? nullptr : *found;
}

size_t CellTable::size() const noexcept { return map_->cells.size(); }

}  // namespace brindle
