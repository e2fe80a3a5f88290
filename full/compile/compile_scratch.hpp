// The compiler's working memory, for a caller that keeps it itself (Serialize,
// beside the program it compiles into) rather than leaving it to Compile.
#pragma once

#include <string>

#include "full/compile/builder.hpp"
#include "full/parse/parser.hpp"

namespace brindle::full {

struct CompileScratch {
  BuildScratch build;
  ParseScratch parse;
  std::u16string text;  // a copy of a text not known to end in a NUL
};

// Compile, with the memory `scratch`, which no other call may be using.
ExpressionSize Compile(const std::u16string& text, const CompileContext& context, Program& program,
                       CompileScratch& scratch);

}  // namespace brindle::full
