// The compiler of the full language: formula text to a Program, with the
// token class of every operand and function as BIFF8's rules give it, the
// defined names resolved through the host's names object, and the size of
// the tokens checked against BIFF8's limits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brindle/host.hpp"
#include "full/compile/program.hpp"
#include "full/compile/writer.hpp"

namespace brindle::full {

struct CompileContext {
  NamesObject* names = nullptr;  // null: no defined names
  int16_t sheet = 0;             // the formula's sheet, for sheet-level names
  // When not empty, the sheet that references written without one refer to
  // (as a sheet-level name's definition does): they become 3-D references.
  std::u16string_view own_sheet;
};

// Compiles `text` into `program` (cleared first) and returns the sizes of
// its tokens. A fault of the text raises error 5, "position N: ...", N
// counting code points from 1; tokens beyond BIFF8's expression limit raise
// error 9; an error of the names object passes through. On failure
// `program` holds no usable result.
ExpressionSize Compile(std::u16string_view text, const CompileContext& context, Program& program);
// The same for a text that needs no copy: the parser reads up to the NUL
// that ends a std::u16string.
ExpressionSize Compile(const std::u16string& text, const CompileContext& context, Program& program);

}  // namespace brindle::full
