// A full-language formula in the form the interpreter runs: a tree of
// nodes, each an operand, an operator or a call, with the class its value is
// taken in. Made once per formula from the compiler's program; texts and
// array constants live in the tree.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "full/eval/value.hpp"
#include "full/functions/function.hpp"

namespace brindle::full {

enum class ExprKind : uint8_t {
  Constant,   // number, text, Boolean, error, missing argument or array
  Reference,  // a cell or an area, on the formula's sheet or on named sheets
  Name,       // a defined name, by its 1-based index
  Unary,      // op: '-', '+', '%'
  Binary,     // op: '+', '-', '*', '/', '^', '&', '=', '#' (<>), '<', 'l' (<=), '>', 'g' (>=)
              // ':' (range), ' ' (intersection), ',' (union)
  Call,       // a built-in function
};

// The sheets of a reference: none for the formula's own sheet, else the
// names as written, resolved through the sheet-name table when it runs.
struct SheetSpan {
  int32_t first = -1;  // index into Expr::sheet_names, or -1: the formula's sheet
  int32_t last = -1;
};

struct ExprNode {
  ExprKind kind = ExprKind::Constant;
  char op = 0;
  ArgClass cls = ArgClass::Value;  // the class the value is taken in; Reference: as it is
  uint16_t child_count = 0;
  uint32_t first_child = 0;  // the children: nodes first_child to first_child + child_count - 1
  Value constant;            // Constant
  SheetSpan sheets;          // Reference
  uint16_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;  // Reference
  uint16_t name_index = 0;                                                  // Name
  const FunctionInfo* function = nullptr;                                   // Call
};

struct Expr {
  std::vector<ExprNode> nodes;  // the root first, each node's children side by side
  uint32_t root = 0;
  std::vector<std::u16string> sheet_names;
  // Each in a block of its own, so that values may point into it.
  std::vector<std::unique_ptr<std::u16string>> texts;
  std::vector<std::unique_ptr<ArrayData>> arrays;
  // The last operation is "+" or "-": a result within rounding of zero is 0,
  // as the defining program gives it.
  bool ends_with_add_or_sub = false;
  bool is_volatile = false;

  const ExprNode& child(const ExprNode& n, size_t i) const noexcept { return nodes[n.first_child + i]; }
  uint32_t child_index(const ExprNode& n, size_t i) const noexcept { return static_cast<uint32_t>(n.first_child + i); }
};

}  // namespace brindle::full
