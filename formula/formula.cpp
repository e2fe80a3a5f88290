#include "brindle/formula.hpp"

#include <bit>
#include <cstring>

#include "brindle/text.hpp"
#include "core/raise.hpp"
#include "formula/expression.hpp"
#include "formula/operation.hpp"
#include "formula/sheet_table.hpp"

namespace brindle {

[[gnu::noinline]] void Formula::SetText(std::u16string&& text) {
  if (!running_.MayBeRead(Running::kText)) {
    text_.owned() = std::move(text);
  } else {
    auto fresh = std::make_unique<std::u16string>(std::move(text));
    // `local` is not changed while an operation runs; an earlier block is kept.
    if (text_.spill) running_.Keep(text_.spill);
    text_.spill = std::move(fresh);
  }
  text_.read = &text_.owned();
  running_.unread |= Running::kText;
}

void Formula::formulaString(std::u16string_view vData) {
  if (running_.count == 0) {
    OutOfMemoryAsError([&] { text_.local.assign(vData); });
    text_.spill.reset();
    text_.read = &text_.local;
  } else {
    OutOfMemoryAsError([&] { SetText(std::u16string(vData)); });
  }
}

void Formula::formulaString(std::string_view vData) {
  std::u16string text = ToUtf16(vData);
  if (running_.count == 0) {
    text_.local = std::move(text);
    text_.spill.reset();
    text_.read = &text_.local;
  } else {
    OutOfMemoryAsError([&] { SetText(std::move(text)); });
  }
}

void Formula::ExternSheet(std::shared_ptr<ExternSheetObject> vData) {
  if (extern_sheet_ && running_.MayBeRead(Running::kSheets))
    OutOfMemoryAsError([&] { running_.Keep(extern_sheet_); });
  extern_sheet_ = std::move(vData);
  running_.unread |= Running::kSheets;
}

void Formula::Names(std::shared_ptr<NamesObject> vData) {
  if (names_ && running_.MayBeRead(Running::kNames)) OutOfMemoryAsError([&] { running_.Keep(names_); });
  names_ = std::move(vData);
  running_.unread |= Running::kNames;
}

void Formula::SheetNames(std::span<const std::u16string> vData, int32_t lowerBound) {
  OutOfMemoryAsError(
      [&] { SetThreadSheetTable(lowerBound, std::vector<std::u16string>(vData.begin(), vData.end())); });
}

void Formula::SheetNames(std::span<const std::u16string_view> vData, int32_t lowerBound) {
  OutOfMemoryAsError(
      [&] { SetThreadSheetTable(lowerBound, std::vector<std::u16string>(vData.begin(), vData.end())); });
}

void Formula::SheetNames(std::span<const std::string> vData, int32_t lowerBound) {
  OutOfMemoryAsError([&] {
    std::vector<std::u16string> names;
    names.reserve(vData.size());
    for (const std::string& name : vData) names.push_back(ToUtf16(name));
    SetThreadSheetTable(lowerBound, std::move(names));
  });
}

static_assert(kMaxRecordSize == kRecordHead + kExpressionLimit);
// What WriteRecord needs.
constexpr size_t kRecordBuffer = kRecordHead + kExpressionBuffer;

std::vector<uint8_t> Formula::Serialize() const {
  if (language_ == brindle::Language::Full)
    return OutOfMemoryAsError([this] {
      std::vector<uint8_t> record;
      SerializeFull({}, &record);
      return record;
    });
  return OutOfMemoryAsError([this] {
    uint8_t buffer[kRecordBuffer];
    return std::vector<uint8_t>(buffer, buffer + WriteRecord(buffer));
  });
}

size_t Formula::Serialize(std::span<uint8_t> out) const {
  if (out.size() < kMaxRecordSize) Raise(ErrorNumber::SubscriptOutOfRange);
  return OutOfMemoryAsError([&] {
    if (language_ == brindle::Language::Full) return SerializeFull(out, nullptr);
    if (out.size() >= kRecordBuffer) return WriteRecord(out.data());
    uint8_t buffer[kRecordBuffer];
    const size_t size = WriteRecord(buffer);
    std::memcpy(out.data(), buffer, size);
    return size;
  });
}

namespace {

// A field of the record, little-endian.
template <typename T>
void PutLittleEndian(uint8_t* out, T v) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, sizeof v);
  } else {
    for (size_t k = 0; k < sizeof v; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
  }
}

}  // namespace

// Inline in both Serialize calls: apart, it costs a call per record.
[[gnu::always_inline]] inline size_t Formula::WriteRecord(uint8_t* p) const {
  const Operation running(*this);
  // The head goes before the expression, in the same buffer; its fields
  // first, as they are before XtiIndex calls a host that may set them.
  PutLittleEndian(p + 4, static_cast<uint16_t>(row_));
  PutLittleEndian(p + 6, static_cast<uint16_t>(column_));
  PutLittleEndian(p + 8, static_cast<uint16_t>(cell_style_));
  PutLittleEndian(p + 10, std::bit_cast<uint64_t>(result_));
  PutLittleEndian(p + 18, static_cast<uint16_t>(flags_));
  PutLittleEndian<uint32_t>(p + 20, 0);  // chn is always 0
  const size_t size = kRecordHead + SerializeExpression(p + kRecordHead);
  PutLittleEndian<uint16_t>(p, 0x0006);
  PutLittleEndian(p + 2, static_cast<uint16_t>(size - 4));
  return size;
}

}  // namespace brindle
