#include "xls/ptg.hpp"

#include <bit>

#include "brindle/text.hpp"
#include "xls/format.hpp"
#include "xls/sheet.hpp"

namespace brindle::xls {
namespace {

uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr uint16_t kRowRelative = 0x8000;
constexpr uint16_t kColumnRelative = 0x4000;
constexpr uint16_t kColumnBits = 0x3FFF;

// Token length by code, 0 for codes this writer never emits.
size_t LengthOf(uint8_t code) {
  switch (code) {
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x15: return 1;
    case 0x1E: return 3;
    case 0x1F: return 9;
    case 0x19: case 0x42: return 4;
    case 0x44: return 5;
    case 0x5A: return 7;
    case 0x25: return 9;
    case 0x3B: return 11;
    default: return 0;
  }
}

int32_t SignedRow(uint16_t field) { return static_cast<int16_t>(field); }

// "B3", or "row 0, column 257" when the cell lies outside the grid.
std::string CellText(uint16_t row_field, uint16_t column_field) {
  const int32_t row = SignedRow(row_field);
  const uint16_t column = column_field & kColumnBits;
  if (row >= 0 && column < kMaxColumns) return ToUtf8(A1Name(static_cast<uint32_t>(row), column));
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

std::string Relative(uint16_t column_field) {
  const bool row = column_field & kRowRelative, column = column_field & kColumnRelative;
  if (row && column) return "relative row and column";
  if (row) return "relative row, absolute column";
  if (column) return "absolute row, relative column";
  return "absolute row and column";
}

const char* FunctionOf(const Ptg& ptg) {
  switch (ptg.number) {
    case 0: return "COUNT";
    case 4: return "SUM";
    case 5: return "AVERAGE";
    default: return nullptr;
  }
}

}  // namespace

std::vector<Ptg> DecodeRgce(std::span<const uint8_t> rgce) {
  std::vector<Ptg> out;
  size_t at = 0;
  while (at < rgce.size()) {
    const uint8_t code = rgce[at];
    const size_t length = LengthOf(code);
    if (length == 0 || at + length > rgce.size() || (code == 0x19 && rgce[at + 1] != 0x10)) {
      out.push_back({PtgKind::Unknown, at, rgce.size() - at, code});
      break;
    }
    Ptg p{PtgKind::Unknown, at, length, code};
    const std::span<const uint8_t> t = rgce.subspan(at, length);
    switch (code) {
      case 0x1E: p.kind = PtgKind::Int; p.number = Get16(t, 1); break;
      case 0x1F: {
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= uint64_t{t[1 + static_cast<size_t>(k)]} << (8 * k);
        p.kind = PtgKind::Num;
        p.value = std::bit_cast<double>(bits);
        break;
      }
      case 0x15: p.kind = PtgKind::Paren; break;
      case 0x19: p.kind = PtgKind::AttrSum; break;
      case 0x42: p.kind = PtgKind::FuncVar; p.arguments = t[1]; p.number = Get16(t, 2); break;
      case 0x44: p.kind = PtgKind::Ref; p.rows[0] = Get16(t, 1); p.columns[0] = Get16(t, 3); break;
      case 0x5A:
        p.kind = PtgKind::Ref3d;
        p.xti = Get16(t, 1); p.rows[0] = Get16(t, 3); p.columns[0] = Get16(t, 5);
        break;
      case 0x25:
        p.kind = PtgKind::Area;
        p.rows[0] = Get16(t, 1); p.rows[1] = Get16(t, 3); p.columns[0] = Get16(t, 5); p.columns[1] = Get16(t, 7);
        break;
      case 0x3B:
        p.kind = PtgKind::Area3d;
        p.xti = Get16(t, 1);
        p.rows[0] = Get16(t, 3); p.rows[1] = Get16(t, 5); p.columns[0] = Get16(t, 7); p.columns[1] = Get16(t, 9);
        break;
      default: p.kind = PtgKind::Operator; p.number = code; break;
    }
    out.push_back(p);
    at += length;
  }
  return out;
}

std::span<const uint8_t> RgceOfRecord(std::span<const uint8_t> record) {
  if (record.size() < 26) return {};
  const size_t cce = Get16(record, 24);
  if (record.size() < 26 + cce) return {};
  return record.subspan(26, cce);
}

std::string ExpressionProblem(std::span<const uint8_t> rgce) {
  const std::vector<Ptg> tokens = DecodeRgce(rgce);
  if (tokens.empty()) return "the expression is empty";
  int64_t depth = 0;
  const auto operands = [&](const Ptg& p, int64_t need) -> std::string {
    if (depth >= need) return {};
    return std::string(PtgName(p)) + " at byte " + std::to_string(p.offset) + " lacks " +
           (need - depth == 1 ? "an operand" : "operands");
  };
  for (const Ptg& p : tokens) {
    std::string problem;
    const int cells = (p.kind == PtgKind::Area || p.kind == PtgKind::Area3d) ? 2 : 1;
    switch (p.kind) {
      case PtgKind::Unknown:
        return "an unknown token (code " + std::to_string(p.code) + ") at byte " + std::to_string(p.offset);
      case PtgKind::Int: case PtgKind::Num: ++depth; break;
      case PtgKind::Ref: case PtgKind::Area: case PtgKind::Ref3d: case PtgKind::Area3d:
        for (int k = 0; k < cells; ++k) {
          const int32_t row = SignedRow(p.rows[k]);
          const uint16_t column = p.columns[k] & kColumnBits;
          if (row < 0 || row >= static_cast<int32_t>(kMaxRows))
            return "a reference lies outside the sheet: row " + std::to_string(row + 1) + " (rows 1 to 65,536)";
          if (column >= kMaxColumns)
            return "a reference lies outside the sheet: column " + std::to_string(column + 1) +
                   " (columns 1 to 256, A to IV)";
        }
        ++depth;
        break;
      case PtgKind::Operator:
        problem = operands(p, 2);
        --depth;
        break;
      case PtgKind::Paren: case PtgKind::AttrSum: problem = operands(p, 1); break;
      case PtgKind::FuncVar:
        problem = operands(p, p.arguments);
        depth = depth - p.arguments + 1;
        break;
    }
    if (!problem.empty()) return problem;
  }
  if (depth != 1) return "the expression leaves " + std::to_string(depth) + " values, not one";
  return {};
}

const char* PtgName(const Ptg& p) {
  switch (p.kind) {
    case PtgKind::Int: return "ptgInt";
    case PtgKind::Num: return "ptgNum";
    case PtgKind::Paren: return "ptgParen";
    case PtgKind::AttrSum: return "tAttrSum";
    case PtgKind::FuncVar: return "ptgFuncVarV";
    case PtgKind::Ref: return "ptgRefV";
    case PtgKind::Area: return "ptgArea";
    case PtgKind::Ref3d: return "ptgRef3dV";
    case PtgKind::Area3d: return "ptgArea3d";
    case PtgKind::Unknown: return "unknown";
    case PtgKind::Operator: break;
  }
  switch (p.code) {
    case 0x03: return "ptgAdd";
    case 0x04: return "ptgSub";
    case 0x05: return "ptgMul";
    case 0x06: return "ptgDiv";
    default: return "ptgPower";
  }
}

std::string PtgMeaning(const Ptg& p, const std::string& sheet_span) {
  const std::string xti = "XTI " + std::to_string(p.xti) + (sheet_span.empty() ? "" : " (" + sheet_span + ")") + ", ";
  switch (p.kind) {
    case PtgKind::Int: return "integer " + std::to_string(p.number);
    case PtgKind::Num: return "number " + Shortest(p.value);
    case PtgKind::Operator: {
      static const char* const names[] = {"+ add", "- subtract", "* multiply", "/ divide", "^ power"};
      return names[p.code - 0x03];
    }
    case PtgKind::Paren: return "display parentheses around the value above";
    case PtgKind::AttrSum: return "SUM of the value above";
    case PtgKind::FuncVar: {
      const char* f = FunctionOf(p);
      return (f != nullptr ? std::string(f) : "function " + std::to_string(p.number)) + " of " +
             std::to_string(p.arguments) + (p.arguments == 1 ? " argument" : " arguments");
    }
    case PtgKind::Ref:
      return "cell " + CellText(p.rows[0], p.columns[0]) + ", " + Relative(p.columns[0]);
    case PtgKind::Ref3d:
      return xti + "cell " + CellText(p.rows[0], p.columns[0]) + ", " + Relative(p.columns[0]);
    case PtgKind::Area:
    case PtgKind::Area3d: {
      std::string s = p.kind == PtgKind::Area3d ? xti : "";
      s += "area " + CellText(p.rows[0], p.columns[0]) + ":" + CellText(p.rows[1], p.columns[1]) + ", " +
           Relative(p.columns[0]);
      if ((p.columns[0] & 0xC000) != (p.columns[1] & 0xC000)) s += " / " + Relative(p.columns[1]);
      return s;
    }
    case PtgKind::Unknown: break;
  }
  return "bytes this writer never emits";
}

}  // namespace brindle::xls
