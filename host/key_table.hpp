// Text keys to values by open addressing, for the host objects' lookups.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/case.hpp"

namespace brindle {
namespace key_detail {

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

inline constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
inline uint64_t HashStart(size_t size) noexcept { return size * kMultiplier; }
inline uint64_t HashStep(uint64_t h, uint64_t w) noexcept {
  h = (h ^ w) * kMultiplier;
  return h ^ (h >> 31);
}

// A key of 4 to 16 code units in N zero-padded groups of four, loaded
// without reading past its end: the last group is read ending at the key's
// end and shifted down. A key of 1 to 3 is one group, read a unit at a time.
template <size_t N>
struct ShortKey {
  uint64_t words[N];

  static constexpr size_t kMin = 4, kMax = 16;
  static constexpr size_t Groups(size_t size) noexcept { return (size + 3) / 4; }

  // False when folding is asked and a code unit is not ASCII.
  bool Load(const char16_t* key, size_t size, bool fold) noexcept {
    for (size_t i = 0; i + 1 < N; ++i) std::memcpy(&words[i], key + 4 * i, 8);
    uint64_t last;
    std::memcpy(&last, key + size - 4, 8);
    words[N - 1] = last >> (16 * (4 * N - size));
    return Fold(fold);
  }
  // The same for a key of 1 to 3 code units (N is 1), each read on its own.
  bool LoadTiny(const char16_t* key, size_t size, bool fold) noexcept {
    const uint64_t second = key[size > 1 ? 1 : 0], third = key[size - 1];
    words[0] = uint64_t{key[0]} | (size > 1 ? second << 16 : 0) | (size > 2 ? third << 32 : 0);
    return Fold(fold);
  }
  bool Fold(bool fold) noexcept {
    if (fold)
      for (size_t i = 0; i < N; ++i)
        if (!FoldAscii4(words[i])) return false;
    return true;
  }
  uint64_t Hash(size_t size) const noexcept {
    uint64_t h = HashStart(size);
    for (size_t i = 0; i < N; ++i) h = HashStep(h, words[i]);
    return h;
  }
  bool SameAs(const char16_t* stored) const noexcept {
    uint64_t diff = 0;
    for (size_t i = 0; i < N; ++i) {
      uint64_t w;
      std::memcpy(&w, stored + 4 * i, 8);
      diff |= w ^ words[i];
    }
    return diff == 0;
  }
};

}  // namespace key_detail

// A key copied into a buffer zero-padded to whole groups of four code units,
// folded (Unicode simple case folding) when asked, so that it can be hashed
// and compared four code units at a time. Short keys stay on the stack.
class PaddedKey {
 public:
  PaddedKey(std::u16string_view key, bool fold) : size_(key.size()) {
    const size_t padded = (key.size() + 3) & ~size_t{3};
    char16_t* out = small_;
    if (padded > std::size(small_)) {
      large_.resize(padded);
      out = large_.data();
    }
    for (size_t i = 0; i < key.size(); i += 4) {
      const size_t n = std::min<size_t>(4, key.size() - i);
      uint64_t w = 0;
      switch (n) {
        case 4: std::memcpy(&w, key.data() + i, 8); break;
        case 3: w = uint64_t{key[i + 2]} << 32; [[fallthrough]];
        case 2: w |= uint64_t{key[i + 1]} << 16; [[fallthrough]];
        default: w |= key[i];
      }
      if (fold && !key_detail::FoldAscii4(w)) {
        w = 0;
        for (size_t k = 0; k < n; ++k) w |= uint64_t{FoldCase(key[i + k])} << (16 * k);
      }
      std::memcpy(out + i, &w, 8);
    }
    data_ = out;
  }
  PaddedKey(const PaddedKey&) = delete;
  PaddedKey& operator=(const PaddedKey&) = delete;

  const char16_t* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  size_t padded() const noexcept { return (size_ + 3) & ~size_t{3}; }
  std::u16string_view view() const noexcept { return {data_, size_}; }

  uint64_t Hash() const noexcept {
    uint64_t h = key_detail::HashStart(size_);
    for (size_t i = 0; i < padded(); i += 4) {
      uint64_t w;
      std::memcpy(&w, data_ + i, 8);
      h = key_detail::HashStep(h, w);
    }
    return h;
  }

 private:
  char16_t small_[64];
  std::vector<char16_t> large_;
  const char16_t* data_;
  size_t size_;
};

// Padded keys to values. Keys are stored in one arena; the capacity is a
// power of two and stays at least twice the number of keys.
template <typename Value>
class KeyTable {
 public:
  const Value* Find(const PaddedKey& key) const noexcept {
    const Slot& s = SlotOf(key, key.Hash());
    return s.length != 0 ? &s.value : nullptr;
  }

  // The same as Find(PaddedKey(key, fold)); short ASCII keys, the usual cell
  // keys and sheet names, are hashed and compared in registers.
  const Value* Find(std::u16string_view key, bool fold) const {
    using key_detail::ShortKey;
    if (key.size() - 1 < ShortKey<1>::kMin - 1) return FindTiny(key, fold);
    if (key.size() >= ShortKey<1>::kMin && key.size() <= ShortKey<1>::kMax) {
      switch (ShortKey<1>::Groups(key.size())) {
        case 1: return FindShort<1>(key, fold);
        case 2: return FindShort<2>(key, fold);
        case 3: return FindShort<3>(key, fold);
        default: return FindShort<4>(key, fold);
      }
    }
    return FindPadded(key, fold);
  }

  // Adds the key unless it is there; false when it was taken. A failure to
  // allocate leaves the keys as they were.
  bool Insert(const PaddedKey& key, Value value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint64_t hash = key.Hash();
    Slot& s = SlotOf(key, hash);
    if (s.length != 0) return false;
    const size_t offset = keys_.size();
    keys_.insert(keys_.end(), key.data(), key.data() + key.padded());
    // Offsets and lengths are stored plus one, so that a free slot is all zero.
    s = {hash, value, static_cast<uint32_t>(offset + 1), static_cast<uint32_t>(key.size() + 1)};
    ++count_;
    return true;
  }

  size_t size() const noexcept { return count_; }

 private:
  struct Slot {
    uint64_t hash;
    Value value;
    uint32_t offset;
    uint32_t length;  // 0: free
  };

  // Kept out of line so that the short path stays small.
  [[gnu::noinline]] const Value* FindPadded(std::u16string_view key, bool fold) const {
    return Find(PaddedKey(key, fold));
  }

  template <size_t N>
  const Value* FindShort(std::u16string_view key, bool fold) const {
    key_detail::ShortKey<N> k;
    if (!k.Load(key.data(), key.size(), fold)) return FindPadded(key, fold);
    const Slot& s = Probe(k.Hash(key.size()), key.size(), [&k](const char16_t* stored) { return k.SameAs(stored); });
    return s.length != 0 ? &s.value : nullptr;
  }

  const Value* FindTiny(std::u16string_view key, bool fold) const {
    key_detail::ShortKey<1> k;
    if (!k.LoadTiny(key.data(), key.size(), fold)) return FindPadded(key, fold);
    const Slot& s = Probe(k.Hash(key.size()), key.size(), [&k](const char16_t* stored) { return k.SameAs(stored); });
    return s.length != 0 ? &s.value : nullptr;
  }

  // The slot holding a key of this hash and size that `same` accepts (given
  // the stored key's padded code units), or the free slot where it belongs.
  // Empty keys take no room, so that while only they are stored the stored
  // keys have no address: `same` gets null for them.
  template <typename Same>
  const Slot& Probe(uint64_t hash, size_t size, Same same) const noexcept {
    for (size_t i = static_cast<size_t>(hash) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.length == 0) return s;
      if (s.hash == hash && s.length == size + 1 && same(keys_.data() + (s.offset - 1))) return s;
    }
  }

  // The slot holding the key, or the free slot where it belongs.
  const Slot& SlotOf(const PaddedKey& key, uint64_t hash) const noexcept {
    return Probe(hash, key.size(), [&key](const char16_t* stored) {
      return key.padded() == 0 || std::memcmp(stored, key.data(), key.padded() * sizeof(char16_t)) == 0;
    });
  }
  Slot& SlotOf(const PaddedKey& key, uint64_t hash) noexcept {
    return const_cast<Slot&>(static_cast<const KeyTable&>(*this).SlotOf(key, hash));
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.length == 0) continue;
      size_t i = static_cast<size_t>(s.hash) & mask_;
      while (slots_[i].length != 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(16, Slot{});
  size_t mask_ = 15;  // slots_.size() - 1, kept so that a probe needs no division
  std::vector<char16_t> keys_;
  size_t count_ = 0;
};

}  // namespace brindle
