// The parser of the full language: precedence climbing over the lexer's
// tokens, writing the program's operations as it reads them. From the
// loosest to the tightest: comparisons; "&"; "+" and "-"; "*" and "/"; "^";
// postfix "%"; prefix "-" and "+"; "," (union, inside parentheses that are
// not an argument list); a space between two operands (intersection); ":"
// (range). Binary operators group from the left, "^" included.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "full/compile/builder.hpp"
#include "full/compile/program.hpp"

namespace brindle::full {

// Memory of the parser's stacks, kept from formula to formula.
struct ParseScratch {
  struct Pending {
    uint32_t at;     // the operator's position
    uint8_t code;
    uint8_t level;   // prefixes: unused
  };
  struct Operand {
    uint32_t root;   // its last operation
    uint32_t checks; // where its checks begin
  };
  std::vector<Pending> prefixes, operators;
  std::vector<Operand> operands;
};

// Parses `text` into the builder's program, whose texts, references and
// arrays it adds to. A syntax fault raises error 5 with its position; a
// formula too large for BIFF8 raises error 9.
void Parse(std::u16string_view text, Builder& builder, Program& program, ParseScratch& scratch);

}  // namespace brindle::full
