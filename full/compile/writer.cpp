#include "full/compile/writer.hpp"

#include <cstring>

#include "brindle/error.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {

void WriteTokens(const Program& program, ExternSheetObject* sheets, std::u16string_view text, uint8_t* out) {
  if (program.is_volatile) {
    const uint8_t attr[biff::kSizeAttr] = {biff::kPtgAttr, biff::kAttrVolatile, 0, 0};
    std::memcpy(out, attr, sizeof attr);
    out += sizeof attr;
  }
  if (program.rgce.size() != 0) std::memcpy(out, program.rgce.data(), program.rgce.size());
  // The XTI index of each span of sheets, asked for in the order of the
  // tokens; it follows the token's code.
  if (sheets == nullptr && !program.sheet_references.empty())
    PositionedError(static_cast<int32_t>(ErrorNumber::ObjectNotSet), text, program.ops[program.sheet_references[0]].position,
                    "a sheet-qualified reference needs an extern-sheet object");
  for (const uint32_t i : program.sheet_references) {
    const Op& op = program.ops[i];
    const Reference& r = program.references[op.target];
    const auto xti = static_cast<uint32_t>(sheets->XtiIndex(program.Text(r.first_sheet), program.Text(r.last_sheet)));
    out[op.offset + 1] = static_cast<uint8_t>(xti & 0xFF);
    out[op.offset + 2] = static_cast<uint8_t>((xti >> 8) & 0xFF);
  }
  if (program.extra.size() != 0) std::memcpy(out + program.rgce.size(), program.extra.data(), program.extra.size());
}

}  // namespace brindle::full
