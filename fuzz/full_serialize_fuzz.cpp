// Serialize in the full language over any text: a record whose tokens decode
// completely, or a numbered error (a host's passed on unchanged); the same
// answer twice, and into a buffer; after a failure, the same answer as a
// fresh object; and for a record, its tokens shown as text compile to the
// same tokens again.
//
// Input: one byte of mode (bit 0: the text is raw UTF-16; bits 1-2: no
// extern-sheet object, the ready table, or a host that fails on call
// bits 4-6; bit 3: no defined names; bit 7: the formula's sheet is Sheet2),
// then the formula text.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"
#include "full/compile/decompile.hpp"
#include "fuzz/fuzz_support.hpp"

namespace brindle::fuzz {
namespace {

constexpr int32_t kHostError = 1005;
constexpr char16_t kHostDescription[] = u"the host's XtiIndex failed";

const std::vector<std::u16string> kSheets = {u"Sheet1", u"Sheet2", u"My Sheet", u"O'Brien"};

class Host : public ExternSheetObject {
 public:
  explicit Host(int fail_at) : fail_at_(fail_at) {}
  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override {
    if (++calls_ == fail_at_) throw Error(kHostError, std::u16string_view(kHostDescription));
    return static_cast<int32_t>(first.size() * 7 + last.size());
  }

 private:
  int fail_at_;
  int calls_ = 0;
};

struct Setup {
  uint8_t host_kind;
  int fail_at;
  bool names;
  int16_t sheet;
};

std::shared_ptr<ExternSheetObject> MakeHost(const Setup& s, int fail_at) {
  if (s.host_kind == 0) return nullptr;
  if (s.host_kind == 1) return std::make_shared<ExternSheetTable>(kSheets);
  return std::make_shared<Host>(fail_at);
}

std::shared_ptr<NameTable> MakeNames() {
  return std::make_shared<NameTable>(
      std::vector<DefinedName>{{u"Total", {}, false, {}}, {u"F", {}, true, {}}, {u"Tax", u"Sheet2", false, {}}},
      kSheets);
}

void Prepare(Formula& f, const Setup& s, std::shared_ptr<ExternSheetObject> host) {
  f.Language(Language::Full);
  f.ThisSheetNumber(s.sheet);
  f.row(3);
  f.ExternSheet(std::move(host));
  f.Names(s.names ? MakeNames() : nullptr);
}

using Result = std::variant<std::vector<uint8_t>, Failed>;

Result Run(const Formula& f) {
  return Attempt<std::vector<uint8_t>>([&] { return f.Serialize(); });
}

}  // namespace
}  // namespace brindle::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brindle;
  using namespace brindle::fuzz;
  Fields in(data, size);
  const uint8_t mode = in.Byte();
  const Setup s{static_cast<uint8_t>((mode >> 1) & 3), (mode >> 4) & 7, (mode & 8) == 0,
                static_cast<int16_t>((mode & 0x80) != 0 ? 1 : 0)};
  const std::span<const uint8_t> bytes = in.Rest();
  std::u16string text;
  if ((mode & 1) != 0) {
    text = RawUtf16(bytes);
  } else {
    const auto converted = Attempt<std::u16string>([&] { return ToUtf16(Utf8(bytes)); });
    if (std::holds_alternative<Failed>(converted)) return 0;  // invalid UTF-8: the serialize target's concern
    text = std::get<std::u16string>(converted);
  }

  Formula f;
  std::shared_ptr<ExternSheetObject> host = MakeHost(s, s.fail_at);
  Prepare(f, s, host);
  f.formulaString(text);
  const Result first = Run(f);
  if (const auto* failed = std::get_if<Failed>(&first)) {
    CheckError(*failed, s.host_kind >= 2 ? std::optional<int32_t>(kHostError) : std::nullopt, kHostDescription);
  } else {
    CheckTokens(std::get<std::vector<uint8_t>>(first));
  }

  // The same answer from the same host again.
  Prepare(f, s, MakeHost(s, s.fail_at));
  Require(Run(f) == first, "a second Serialize answered differently");

  // Into a buffer of kMaxRecordSize bytes, the same answer; a longer record
  // is error 9 there.
  Prepare(f, s, MakeHost(s, s.fail_at));
  std::vector<uint8_t> buffer(kMaxRecordSize, 0xEE);  // every byte of the record is written
  const Result into = Attempt<std::vector<uint8_t>>([&] {
    const size_t n = f.Serialize(std::span<uint8_t>(buffer));
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  });
  const auto* made = std::get_if<std::vector<uint8_t>>(&first);
  if (made != nullptr && made->size() > kMaxRecordSize) {
    Require(std::holds_alternative<Failed>(into) && std::get<Failed>(into).number == 9,
            "a record longer than the buffer was not error 9");
  } else {
    Require(into == first, "Serialize into a buffer answered differently");
  }

  // After a failure the object is as a fresh one with the same properties.
  if (std::holds_alternative<Failed>(first)) {
    Formula fresh;
    Prepare(fresh, s, MakeHost(s, 0));
    fresh.formulaString(text);
    Prepare(f, s, MakeHost(s, 0));
    Require(Run(f) == Run(fresh), "a failure changed the object");
    return 0;
  }

  // The tokens shown as text compile to the same tokens, with the sheets the
  // ready table numbered.
  if (s.host_kind != 1) return 0;
  auto table = std::make_shared<ExternSheetTable>(kSheets);
  Prepare(f, s, table);
  const std::vector<uint8_t> record = f.Serialize();
  full::DecompileContext context;
  context.sheets = [&](uint16_t xti, std::u16string& a, std::u16string& b) {
    if (xti >= table->entries().size()) return false;
    a = kSheets[table->entries()[xti].first];
    b = kSheets[table->entries()[xti].last];
    return true;
  };
  const auto names = MakeNames();
  context.names = [&](uint32_t index, std::u16string& name) {
    if (names->At(index) == nullptr) return false;
    name = names->At(index)->name;
    return true;
  };
  const std::u16string shown = full::Decompile(biff::RgceOfRecord(record), biff::ExtraOfRecord(record), context);
  f.formulaString(shown);
  const Result again = Run(f);
  Require(std::holds_alternative<std::vector<uint8_t>>(again), "the decompiled text does not compile");
  Require(std::get<std::vector<uint8_t>>(again) == record, "text, tokens, text, tokens: the tokens differ");
  return 0;
}
