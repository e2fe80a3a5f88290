#include "xls/biff.hpp"

#include <bit>
#include <stdexcept>

namespace brindle::xls {

RecordData& RecordData::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

RecordData& RecordData::U32(uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<uint8_t>(v >> (8 * k)));
  return *this;
}

RecordData& RecordData::F64(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int k = 0; k < 8; ++k) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * k)));
  return *this;
}

bool NeedsWideCharacters(std::u16string_view s) noexcept {
  for (char16_t c : s)
    if (c > 0xFF) return true;
  return false;
}

void RecordData::Characters(std::u16string_view s, bool wide) {
  for (char16_t c : s) {
    bytes_.push_back(static_cast<uint8_t>(c & 0xFF));
    if (wide) bytes_.push_back(static_cast<uint8_t>(c >> 8));
  }
}

RecordData& RecordData::ShortString(std::u16string_view s) {
  const bool wide = NeedsWideCharacters(s);
  U8(static_cast<uint8_t>(s.size())).U8(wide ? 1 : 0);
  Characters(s, wide);
  return *this;
}

RecordData& RecordData::String(std::u16string_view s) {
  const bool wide = NeedsWideCharacters(s);
  U16(static_cast<uint16_t>(s.size())).U8(wide ? 1 : 0);
  Characters(s, wide);
  return *this;
}

void RecordStream::Add(uint16_t type, std::span<const uint8_t> data) {
  if (data.size() > kMaxRecordData) throw std::logic_error("BIFF record too long");
  RecordData header;
  header.U16(type).U16(static_cast<uint16_t>(data.size()));
  AddRaw(header.bytes());
  AddRaw(data);
}

void RecordStream::Put32At(size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes_[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

void AddSharedStrings(RecordStream& out, const std::vector<std::u16string>& strings, uint32_t references) {
  RecordData record;
  uint16_t type = kSst;
  record.U32(references).U32(static_cast<uint32_t>(strings.size()));
  const auto flush = [&] {
    out.Add(type, record);
    record = RecordData();
    type = kContinue;
  };
  for (const std::u16string& s : strings) {
    const bool wide = NeedsWideCharacters(s);
    const size_t unit = wide ? 2 : 1;
    // The 3-byte header and at least one character stay together.
    if (record.size() + 3 + unit > kMaxRecordData) flush();
    record.U16(static_cast<uint16_t>(s.size())).U8(wide ? 1 : 0);
    std::u16string_view rest = s;
    while (!rest.empty()) {
      const size_t room = (kMaxRecordData - record.size()) / unit;
      if (room == 0) {
        flush();
        record.U8(wide ? 1 : 0);
        continue;
      }
      const std::u16string_view part = rest.substr(0, room);
      for (char16_t c : part) {
        record.U8(static_cast<uint8_t>(c & 0xFF));
        if (wide) record.U8(static_cast<uint8_t>(c >> 8));
      }
      rest.remove_prefix(part.size());
    }
  }
  flush();
}

}  // namespace brindle::xls
