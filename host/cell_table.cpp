#include <cstring>

#include "brindle/host_objects.hpp"
#include "host/folded_key.hpp"

namespace brindle {
namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Folds four ASCII code units at once: each of "A" to "Z" gains 32. False
// when one of them is not ASCII.
inline bool FoldAscii4(uint64_t& w) noexcept {
  constexpr uint64_t kHigh = 0xFF80FF80FF80FF80ull, kBit7 = 0x0080008000800080ull;
  if (w & kHigh) return false;
  const uint64_t at_least_a = w + 0x003F003F003F003Full;  // bit 7 set from "A" (0x41) on
  const uint64_t above_z = w + 0x0025002500250025ull;     // bit 7 set from "[" (0x5B) on
  w |= ((at_least_a ^ above_z) & kBit7) >> 2;
  return true;
}

// Folds `key` into `out` (room for its length rounded up to 4, zero-padded)
// and returns the hash of the folded text, four code units at a time.
uint64_t FoldAndHash(std::u16string_view key, char16_t* out) noexcept {
  uint64_t h = key.size() * kMultiplier;
  for (size_t i = 0; i < key.size(); i += 4) {
    const size_t n = std::min<size_t>(4, key.size() - i);
    uint64_t w = 0;
    if (n == 4) {
      std::memcpy(&w, key.data() + i, 8);
    } else {
      for (size_t k = 0; k < n; ++k) w |= uint64_t{key[i + k]} << (16 * k);
    }
    if (!FoldAscii4(w)) {
      w = 0;
      for (size_t k = 0; k < n; ++k) w |= uint64_t{FoldCase(key[i + k])} << (16 * k);
    }
    std::memcpy(out + i, &w, 8);
    h = (h ^ w) * kMultiplier;
    h ^= h >> 31;
  }
  return h;
}

}  // namespace

// Open addressing over folded keys: slots hold the hash, where the folded key
// lies in one arena (zero-padded to whole groups of four code units), and the
// cell (null for an item that is not a cell). The capacity is a power of two
// and stays at least twice the number of keys.
struct CellTable::Map {
  struct Slot {
    uint64_t hash;
    CellObject* cell;
    uint32_t offset;
    uint32_t length;  // 0: the slot is free
  };
  std::vector<Slot> slots = std::vector<Slot>(16, Slot{0, nullptr, 0, 0});
  std::vector<char16_t> keys;
  size_t count = 0;

  static size_t Padded(size_t length) noexcept { return (length + 3) & ~size_t{3}; }

  // The slot holding the folded key, or the free slot where it belongs. An
  // empty key is stored with length 0 in a slot of its own marked by offset.
  Slot& Find(const char16_t* folded, size_t length, uint64_t hash) noexcept {
    const size_t mask = slots.size() - 1;
    const size_t bytes = Padded(length) * sizeof(char16_t);
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.length == 0 && s.offset == 0) return s;
      if (s.hash == hash && s.length == length + 1 && std::memcmp(keys.data() + s.offset - 1, folded, bytes) == 0)
        return s;
    }
  }

  void Grow() {
    std::vector<Slot> old(slots.size() * 2, Slot{0, nullptr, 0, 0});
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
      if (s.length == 0 && s.offset == 0) continue;
      size_t i = static_cast<size_t>(s.hash) & mask;
      while (slots[i].length != 0 || slots[i].offset != 0) i = (i + 1) & mask;
      slots[i] = s;
    }
  }

  // Adds the key unless one that folds alike is there; returns its slot, or
  // null when the key was taken.
  Slot* Insert(std::u16string_view key) {
    if ((count + 1) * 2 > slots.size()) Grow();
    std::vector<char16_t> folded(Padded(key.size()) + 4);
    const uint64_t hash = FoldAndHash(key, folded.data());
    Slot& s = Find(folded.data(), key.size(), hash);
    if (s.length != 0) return nullptr;
    // Lengths and offsets are stored plus one, so that a free slot is all zero.
    s = {hash, nullptr, static_cast<uint32_t>(keys.size() + 1), static_cast<uint32_t>(key.size() + 1)};
    keys.insert(keys.end(), folded.begin(), folded.begin() + static_cast<ptrdiff_t>(Padded(key.size())));
    ++count;
    return &s;
  }
};

CellTable::CellTable() : map_(std::make_unique<Map>()) {}
CellTable::CellTable(CellTable&&) noexcept = default;
CellTable& CellTable::operator=(CellTable&&) noexcept = default;
CellTable::~CellTable() = default;

bool CellTable::Insert(std::u16string_view key, CellObject* cell) {
  Map::Slot* s = map_->Insert(key);
  if (s != nullptr) s->cell = cell;
  return s != nullptr;
}

bool CellTable::Add(std::u16string_view key, CellValue value) {
  Map::Slot* s = map_->Insert(key);
  if (s == nullptr) return false;
  s->cell = &owned_.emplace_back(std::move(value));
  return true;
}

bool CellTable::AddObject(std::u16string_view key, CellObject* cell) { return Insert(key, cell); }
bool CellTable::AddNonCell(std::u16string_view key) { return Insert(key, nullptr); }

CellObject* CellTable::Item(std::u16string_view key) {
  char16_t small[68];
  std::vector<char16_t> large;
  char16_t* folded = small;
  if (key.size() > 64) {
    large.resize(key.size() + 4);
    folded = large.data();
  }
  const uint64_t hash = FoldAndHash(key, folded);
  const Map::Slot& s = map_->Find(folded, key.size(), hash);
  return s.length != 0 ? s.cell : nullptr;
}

size_t CellTable::size() const noexcept { return map_->count; }

}  // namespace brindle
