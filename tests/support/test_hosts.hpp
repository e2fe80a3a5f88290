// Host objects and byte helpers shared by the library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brindle/error.hpp"
#include "brindle/host.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"

namespace brindle::test {

// "06 00 16 00" <-> bytes.
inline std::vector<uint8_t> Bytes(std::string_view hex) {
  std::vector<uint8_t> out;
  std::istringstream in{std::string(hex)};
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string U8(std::u16string_view s) { return ToUtf8(s); }

// Runs f and returns the number of the brindle::Error it throws, or 0.
template <typename F>
int32_t ErrorOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

// Records every XtiIndex call; answers from `answers` by (first, last), else
// `fallback`; throws when `fail` is set.
class RecordingExternSheet : public ExternSheetObject {
 public:
  std::vector<std::pair<std::u16string, std::u16string>> calls;
  std::map<std::pair<std::u16string, std::u16string>, int32_t> answers;
  int32_t fallback = 0;
  std::function<void()> fail;

  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override {
    calls.emplace_back(first, last);
    if (fail) fail();
    const auto it = answers.find({std::u16string(first), std::u16string(last)});
    return it == answers.end() ? fallback : it->second;
  }
};

// A cell whose Value fails with the host's own error.
class FailingCell : public CellObject {
 public:
  CellValue Value() override { throw Error(1234, u"host cell failed"); }
};

// A CellTable that records the keys looked up, in order.
class RecordingCells : public CellCollection {
 public:
  CellTable table;
  std::vector<std::u16string> lookups;
  CellObject* Item(std::u16string_view key) override {
    lookups.emplace_back(key);
    return table.Item(key);
  }
};

}  // namespace brindle::test
