// What the fuzz targets share: reading an input's fields, the outcome of an
// operation (a result or a numbered error) compared as a whole, and the
// checks every target makes on a FORMULA record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "biff/decode.hpp"
#include "brindle/error.hpp"
#include "brindle/formula.hpp"

namespace brindle::fuzz {

// A broken invariant: reported and turned into a crash the fuzzer keeps.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}
inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// The fields at the front of an input, read one after another; past the end
// every field is 0. What is left is the text.
class Fields {
 public:
  Fields(const uint8_t* data, size_t size) noexcept : data_(data), size_(size) {}

  uint8_t Byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() noexcept { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  int16_t I16() noexcept { return static_cast<int16_t>(U16()); }
  uint64_t U64() noexcept {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{Byte()} << (8 * i);
    return v;
  }
  std::span<const uint8_t> Rest() noexcept {
    const size_t start = std::min(at_, size_);
    at_ = size_;
    return {data_ + start, size_ - start};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Error numbers the component raises of its own.
inline bool IsComponentError(int32_t number) noexcept {
  switch (number) {
    case 5: case 6: case 7: case 9: case 11: case 13: case 91: return true;
    default: return false;
  }
}

// The numbered error an operation ended with, with its description.
struct Failed {
  int32_t number;
  std::u16string description;
  bool operator==(const Failed&) const = default;
};

// Runs an operation that either returns a value or throws brindle::Error;
// any other exception escapes and is a crash.
template <typename T, typename F>
std::variant<T, Failed> Attempt(F&& operation) {
  try {
    return operation();
  } catch (const Error& e) {
    return Failed{e.number(), std::u16string(e.description())};
  }
}

// Checks an error: the component's own, or the host's passed on unchanged.
inline void CheckError(const Failed& f, std::optional<int32_t> host_number, std::u16string_view host_description) {
  if (host_number && f.number == *host_number) {
    Require(f.description == host_description, "a host error changed on its way through");
    return;
  }
  Require(IsComponentError(f.number), "an error number the component does not raise");
  Require(!f.description.empty(), "an error without a description");
}

// The cell fields a FORMULA record must carry.
struct CellFields {
  int16_t row, column, cell_style, flags;
  double result;
};

inline uint16_t U16At(const std::vector<uint8_t>& r, size_t at) {
  return static_cast<uint16_t>(r[at] | r[at + 1] << 8);
}

// A record whose header, cell fields and cce agree with its bytes.
inline void CheckRecord(const std::vector<uint8_t>& r, const CellFields& cell) {
  Require(r.size() >= 26 && r.size() <= 26 + 8120, "record size");
  Require(U16At(r, 0) == 0x0006, "record type");
  Require(U16At(r, 2) == r.size() - 4, "record length");
  Require(U16At(r, 4) == static_cast<uint16_t>(cell.row), "rw");
  Require(U16At(r, 6) == static_cast<uint16_t>(cell.column), "col");
  Require(U16At(r, 8) == static_cast<uint16_t>(cell.cell_style), "ixfe");
  uint64_t bits, num = 0;
  std::memcpy(&bits, &cell.result, sizeof bits);
  for (int i = 0; i < 8; ++i) num |= uint64_t{r[10 + static_cast<size_t>(i)]} << (8 * i);
  Require(num == bits, "num");
  Require(U16At(r, 18) == static_cast<uint16_t>(cell.flags), "grbit");
  Require(U16At(r, 20) == 0 && U16At(r, 22) == 0, "chn");
  Require(U16At(r, 24) == r.size() - 26, "cce");
}

// A record of the full language: a FORMULA head that fits its bytes, a cce
// within BIFF8's limit, and tokens (with the data of their arrays after
// them) that the decoder reads whole.
inline void CheckTokens(const std::vector<uint8_t>& r) {
  Require(r.size() >= 26 && r.size() - 4 <= 8224, "record size");
  Require(U16At(r, 0) == 0x0006 && U16At(r, 2) == r.size() - 4, "record head");
  const size_t cce = U16At(r, 24);
  Require(cce <= r.size() - 26 && cce <= 1800, "cce");
  const std::vector<biff::Ptg> ptgs = biff::DecodeRgce(biff::RgceOfRecord(r), biff::ExtraOfRecord(r));
  Require(!ptgs.empty() || cce == 0, "no tokens");
  for (const biff::Ptg& p : ptgs) Require(p.kind != biff::PtgKind::Unknown, "a token the decoder does not know");
}

// Formula text from raw input: as UTF-8 (which may be invalid) or as raw
// UTF-16 code units, two bytes each (unpaired surrogates and all).
inline std::u16string RawUtf16(std::span<const uint8_t> bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return text;
}
inline std::string_view Utf8(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace brindle::fuzz
