// BIFF8 records: a stream of records, the bytes inside them, and the shared
// string table split over CONTINUE records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::xls {

// Record types written.
enum RecordType : uint16_t {
  kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0,
  kStyle = 0x0293, kBoundsheet = 0x0085, kSupbook = 0x01AE, kExternsheet = 0x0017, kSst = 0x00FC,
  kContinue = 0x003C, kDimensions = 0x0200, kWindow2 = 0x023E, kNumber = 0x0203, kLabelSst = 0x00FD,
  kFormula = 0x0006,
};

// Most data bytes one record holds.
inline constexpr size_t kMaxRecordData = 8224;

// Little-endian data of one record.
class RecordData {
 public:
  RecordData& U8(uint8_t v) { bytes_.push_back(v); return *this; }
  RecordData& U16(uint16_t v);
  RecordData& U32(uint32_t v);
  RecordData& F64(double v);
  RecordData& Bytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
  // A string with an 8-bit (short) or 16-bit character count and the option
  // byte: Latin-1 text one byte a character, any other UTF-16LE.
  RecordData& ShortString(std::u16string_view s);
  RecordData& String(std::u16string_view s);

  const std::vector<uint8_t>& bytes() const noexcept { return bytes_; }
  size_t size() const noexcept { return bytes_.size(); }

 private:
  void Characters(std::u16string_view s, bool wide);
  std::vector<uint8_t> bytes_;
};

bool NeedsWideCharacters(std::u16string_view s) noexcept;

// A stream of records, each a 4-byte header (type, length) and its data.
class RecordStream {
 public:
  void Add(uint16_t type, std::span<const uint8_t> data);
  void Add(uint16_t type, const RecordData& data) { Add(type, data.bytes()); }
  // A record already complete with its header (a FORMULA record).
  void AddRaw(std::span<const uint8_t> record) { bytes_.insert(bytes_.end(), record.begin(), record.end()); }
  void Put32At(size_t at, uint32_t v);

  size_t size() const noexcept { return bytes_.size(); }
  std::vector<uint8_t>& bytes() noexcept { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The SST record and as many CONTINUE records as the strings need. A string
// header never splits; characters that run past a record continue in the
// next one behind a fresh option byte.
void AddSharedStrings(RecordStream& out, const std::vector<std::u16string>& strings, uint32_t references);

}  // namespace brindle::xls
