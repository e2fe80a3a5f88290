#include <cstring>

#include "brindle/host_objects.hpp"
#include "core/case.hpp"

namespace brindle {
namespace {

// FNV-1a over the code units.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view s) const noexcept {
    uint64_t h = 14695981039346656037ull;
    for (char16_t c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};

struct KeyEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};

}  // namespace

// Folded keys to cell objects (null for an item that is not a cell).
struct CellTable::Map {
  std::unordered_map<std::u16string, CellObject*, KeyHash, KeyEqual> cells;
};

CellTable::CellTable() : map_(std::make_unique<Map>()) {}
CellTable::CellTable(CellTable&&) noexcept = default;
CellTable& CellTable::operator=(CellTable&&) noexcept = default;
CellTable::~CellTable() = default;

bool CellTable::Insert(std::u16string_view key, CellObject* cell) {
  std::u16string folded;
  folded.reserve(key.size());
  AppendFolded(folded, key);
  return map_->cells.emplace(std::move(folded), cell).second;
}

bool CellTable::Add(std::u16string_view key, CellValue value) {
  std::u16string folded;
  AppendFolded(folded, key);
  if (map_->cells.find(std::u16string_view(folded)) != map_->cells.end()) return false;
  ValueCell& cell = owned_.emplace_back(std::move(value));
  map_->cells.emplace(std::move(folded), &cell);
  return true;
}

bool CellTable::AddObject(std::u16string_view key, CellObject* cell) { return Insert(key, cell); }
bool CellTable::AddNonCell(std::u16string_view key) { return Insert(key, nullptr); }

CellObject* CellTable::Item(std::u16string_view key) {
  char16_t small[32];
  std::u16string large;
  std::u16string_view folded;
  if (key.size() <= std::size(small)) {
    for (size_t i = 0; i < key.size(); ++i) small[i] = FoldCase(key[i]);
    folded = std::u16string_view(small, key.size());
  } else {
    AppendFolded(large, key);
    folded = large;
  }
  const auto it = map_->cells.find(folded);
  return it == map_->cells.end() ? nullptr : it->second;
}

size_t CellTable::size() const noexcept { return map_->cells.size(); }

}  // namespace brindle
