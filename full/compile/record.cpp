// The FORMULA record of a full-language formula.
#include <bit>

#include "brindle/formula.hpp"
#include "formula/operation.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/record.hpp"
#include "full/compile/writer.hpp"

namespace brindle {
namespace {

struct Scratch {
  full::Program program;
};

// The thread's scratch memory, or a fresh one when a host object calls back
// into Serialize on this thread while it is in use.
class ScratchUse {
 public:
  ScratchUse() : scratch_(in_use_ ? local_ : shared_), was_(in_use_) { in_use_ = true; }
  ~ScratchUse() { in_use_ = was_; }
  Scratch& operator*() noexcept { return scratch_; }

 private:
  static thread_local Scratch shared_;
  static thread_local bool in_use_;
  Scratch local_;
  Scratch& scratch_;
  bool was_;
};

thread_local Scratch ScratchUse::shared_;
thread_local bool ScratchUse::in_use_ = false;

}  // namespace

std::vector<uint8_t> Formula::SerializeFull() const {
  const Operation running(*this);
  // All read before the first host call, which may set them.
  const std::u16string& text = Text();
  ExternSheetObject* const sheets = extern_sheet_.get();
  const full::RecordHead head{static_cast<uint16_t>(row_), static_cast<uint16_t>(column_),
                              static_cast<uint16_t>(cell_style_), std::bit_cast<uint64_t>(result_),
                              static_cast<uint16_t>(flags_)};

  ScratchUse use;
  Scratch& s = *use;
  full::Compile(text, {names_.get(), this_sheet_, {}}, s.program);
  return full::FormulaRecord(s.program, head, sheets, text);
}

namespace full {

std::vector<uint8_t> FormulaRecord(const Program& program, const RecordHead& head, ExternSheetObject* sheets,
                                   std::u16string_view text) {
  const ExpressionSize size = SizeOf(program);
  std::vector<uint8_t> record(26 + size.tokens + size.extra);
  WriteTokens(program, sheets, text, record.data() + 26);
  uint8_t* p = record.data();
  const auto put16 = [&](size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v & 0xFF);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0, 0x0006);
  put16(2, static_cast<uint16_t>(record.size() - 4));
  put16(4, head.row);
  put16(6, head.column);
  put16(8, head.xf);
  for (int k = 0; k < 8; ++k) p[10 + k] = static_cast<uint8_t>(head.result >> (8 * k));
  put16(18, head.flags);
  put16(24, static_cast<uint16_t>(size.tokens));
  return record;
}

}  // namespace full
}  // namespace brindle
