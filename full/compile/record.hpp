// The FORMULA record of a compiled full-language formula, for Formula's
// Serialize and for the workbook writer, which keeps the program to compute.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "brindle/host.hpp"
#include "full/compile/program.hpp"
#include "full/compile/writer.hpp"

namespace brindle::full {

// The fields before the tokens.
struct RecordHead {
  uint16_t row = 0;
  uint16_t column = 0;
  uint16_t xf = 0;
  uint64_t result = 0;  // the cached result's 8 bytes
  uint16_t flags = 0;
};

// The record's length in bytes.
inline size_t RecordSize(const Program& program) noexcept {
  const ExpressionSize size = SizeOf(program);
  return 26 + size.tokens + size.extra;
}

// The record: its head, then the tokens (see WriteTokens: the extern-sheet
// object's errors pass; `text` is the formula, for messages); into `out`,
// RecordSize bytes.
void WriteRecord(const Program& program, const RecordHead& head, ExternSheetObject* sheets, std::u16string_view text,
                 uint8_t* out);
std::vector<uint8_t> FormulaRecord(const Program& program, const RecordHead& head, ExternSheetObject* sheets,
                                   std::u16string_view text);

}  // namespace brindle::full
