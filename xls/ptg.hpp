// Reading back the parsed expression of a FORMULA record: its BIFF8 tokens,
// the check that spreadsheet programs will accept it, and a description of
// each token for people.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brindle::xls {

enum class PtgKind : uint8_t { Int, Num, Operator, Paren, Ref, Area, Ref3d, Area3d, AttrSum, FuncVar, Unknown };

// One token of rgce, with its fields decoded.
struct Ptg {
  PtgKind kind;
  size_t offset;        // in rgce
  size_t length;        // bytes, code included
  uint8_t code;
  int32_t number = 0;   // Int: value; FuncVar: function index; Operator: code
  double value = 0;     // Num
  uint16_t xti = 0;     // Ref3d, Area3d
  uint8_t arguments = 0;  // FuncVar
  // Ref and Area fields as written: row fields as 16-bit patterns, column
  // fields with their two relative flags. An area's second cell is [1].
  uint16_t rows[2] = {0, 0};
  uint16_t columns[2] = {0, 0};
};

// The tokens of rgce, in order. A code this writer never emits, or a token
// cut short, ends the list with one Unknown token covering the rest.
std::vector<Ptg> DecodeRgce(std::span<const uint8_t> rgce);

// The rgce of a FORMULA record (from offset 26, cce bytes long); empty when
// the record is too short to hold it.
std::span<const uint8_t> RgceOfRecord(std::span<const uint8_t> record);

// Why spreadsheet programs would reject or misread the expression, or empty
// text when they will not: an operator without its operands, more or fewer
// than one value left, an empty expression, or a reference outside the
// 65,536 x 256 grid. A row field holds the encoder's signed 16-bit row
// index, so 0xFFFF is row -1 (the name B0), not row 65,536.
std::string ExpressionProblem(std::span<const uint8_t> rgce);

// "ptgRefV", "tAttrSum", ...
const char* PtgName(const Ptg& ptg);
// What the token means: "row 3, column B (relative row and column)".
// `sheet_span` names the sheets of the token's XTI index when known.
std::string PtgMeaning(const Ptg& ptg, const std::string& sheet_span);

}  // namespace brindle::xls
