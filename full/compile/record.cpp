// The FORMULA record of a full-language formula.
#include <bit>
#include <cstring>

#include "brindle/formula.hpp"
#include "core/raise.hpp"
#include "core/thread_scratch.hpp"
#include "formula/operation.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/compile_scratch.hpp"
#include "full/compile/record.hpp"
#include "full/compile/writer.hpp"

namespace brindle {
namespace {

// The program of the formula being serialized, and the compiler's memory.
struct SerializeScratch {
  full::Program program;
  full::CompileScratch compile;
};

}  // namespace

size_t Formula::SerializeFull(std::span<uint8_t> out, std::vector<uint8_t>* record) const {
  const Operation running(*this);
  // All read before the first host call, which may set them.
  const std::u16string& text = Text();
  ExternSheetObject* const sheets = extern_sheet_.get();
  const full::RecordHead head{static_cast<uint16_t>(row_), static_cast<uint16_t>(column_),
                              static_cast<uint16_t>(cell_style_), std::bit_cast<uint64_t>(result_),
                              static_cast<uint16_t>(flags_)};

  ThreadScratch<SerializeScratch> use;
  SerializeScratch& s = *use;
  full::Compile(text, {names_.get(), this_sheet_, {}}, s.program, s.compile);
  if (record != nullptr) {
    *record = full::FormulaRecord(s.program, head, sheets, text);
    return record->size();
  }
  const size_t size = full::RecordSize(s.program);
  if (size <= out.size()) {
    full::WriteRecord(s.program, head, sheets, text, out.data());
    return size;
  }
  // The host is asked for the XTI indexes of a record that does not fit
  // `out` too, and its errors come first.
  full::FormulaRecord(s.program, head, sheets, text);
  Raise(ErrorNumber::SubscriptOutOfRange);
}

namespace full {

void WriteRecord(const Program& program, const RecordHead& head, ExternSheetObject* sheets, std::u16string_view text,
                 uint8_t* p) {
  const size_t size = RecordSize(program);
  WriteTokens(program, sheets, text, p + 26);
  const auto put = [p](size_t at, auto v) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p + at, &v, sizeof v);
    } else {
      for (size_t k = 0; k < sizeof v; ++k) p[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
  };
  put(0, uint16_t{0x0006});
  put(2, static_cast<uint16_t>(size - 4));
  put(4, head.row);
  put(6, head.column);
  put(8, head.xf);
  put(10, head.result);
  put(18, head.flags);
  put(20, uint32_t{0});  // chn
  put(24, static_cast<uint16_t>(size - 26 - program.extra.size()));
}

std::vector<uint8_t> FormulaRecord(const Program& program, const RecordHead& head, ExternSheetObject* sheets,
                                   std::u16string_view text) {
  std::vector<uint8_t> record(RecordSize(program));
  WriteRecord(program, head, sheets, text, record.data());
  return record;
}

}  // namespace full
}  // namespace brindle
