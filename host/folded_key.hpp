// Keys compared without regard to case: stored folded, looked up by folding
// into a stack buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/case.hpp"

namespace brindle {

// FNV-1a over the code units; transparent, so a view finds a string key.
struct FoldedKeyHash {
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

struct FoldedKeyEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};

template <typename Value>
using FoldedMap = std::unordered_map<std::u16string, Value, FoldedKeyHash, FoldedKeyEqual>;

inline std::u16string Folded(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  AppendFolded(out, s);
  return out;
}

// Finds the folded form of `key`; short keys are folded on the stack.
template <typename Value>
const Value* FindFolded(const FoldedMap<Value>& map, std::u16string_view key) {
  char16_t small[64];
  std::u16string large;
  std::u16string_view folded;
  if (key.size() <= std::size(small)) {
    for (size_t i = 0; i < key.size(); ++i) small[i] = FoldCase(key[i]);
    folded = std::u16string_view(small, key.size());
  } else {
    large = Folded(key);
    folded = large;
  }
  const auto it = map.find(folded);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace brindle
