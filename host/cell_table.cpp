#include "brindle/host_objects.hpp"
#include "host/folded_key.hpp"

namespace brindle {

// Folded keys to cell objects (null for an item that is not a cell).
struct CellTable::Map {
  FoldedMap<CellObject*> cells;
};

CellTable::CellTable() : map_(std::make_unique<Map>()) {}
CellTable::CellTable(CellTable&&) noexcept = default;
CellTable& CellTable::operator=(CellTable&&) noexcept = default;
CellTable::~CellTable() = default;

bool CellTable::Insert(std::u16string_view key, CellObject* cell) {
  return map_->cells.emplace(Folded(key), cell).second;
}

bool CellTable::Add(std::u16string_view key, CellValue value) {
  std::u16string folded = Folded(key);
  if (map_->cells.find(std::u16string_view(folded)) != map_->cells.end()) return false;
  ValueCell& cell = owned_.emplace_back(std::move(value));
  map_->cells.emplace(std::move(folded), &cell);
  return true;
}

bool CellTable::AddObject(std::u16string_view key, CellObject* cell) { return Insert(key, cell); }
bool CellTable::AddNonCell(std::u16string_view key) { return Insert(key, nullptr); }

CellObject* CellTable::Item(std::u16string_view key) {
  CellObject* const* found = FindFolded(map_->cells, key);
  return found == nullptr ? nullptr : *found;
}

size_t CellTable::size() const noexcept { return map_->cells.size(); }

}  // namespace brindle
