#include "xls/workbook.hpp"

#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "brindle/text.hpp"
#include "core/case.hpp"
#include "eval/calculator.hpp"
#include "xls/biff.hpp"
#include "xls/failure.hpp"
#include "xls/ptg.hpp"

namespace brindle::xls {
namespace {

std::u16string Folded(std::u16string_view s) {
  std::u16string out;
  AppendFolded(out, s);
  return out;
}

// How often progress is reported, in formula cells.
constexpr size_t kProgressStep = 8192;

}  // namespace

uint8_t BiffErrorCode(int32_t number) noexcept {
  switch (number) {
    case 11: return 0x07;          // #DIV/0!
    case 5: case 13: return 0x0F;  // #VALUE!
    case 6: case 9: return 0x24;   // #NUM!
    default: return 0x2A;          // #N/A
  }
}

const char* BiffErrorName(uint8_t code) noexcept {
  switch (code) {
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x24: return "#NUM!";
    default: return "#N/A";
  }
}

double CachedResult(const FormulaValue& value) {
  // A result that is not a number: its type in byte 0, 0xFFFF in bytes 6-7.
  uint64_t bits = 0xFFFF000000000000ull;
  switch (value.index()) {
    case 1: return std::get<double>(value);
    case 0: bits |= 0x03; break;  // the empty string
    default: bits |= 0x02 | uint64_t{BiffErrorCode(std::get<Error>(value).number())} << 16; break;
  }
  return std::bit_cast<double>(bits);
}

std::string SheetSpanText(const ExternSheetTable& table, uint16_t xti) {
  const auto& entries = table.entries();
  if (xti >= entries.size()) return {};
  const auto& names = table.sheet_names();
  std::string span = ToUtf8(names[entries[xti].first]);
  if (entries[xti].last != entries[xti].first) {
    span += ':';
    span += ToUtf8(names[entries[xti].last]);
  }
  return span;
}

std::string ErrorText(const Error& e) {
  return "error " + std::to_string(e.number()) + " (" + e.what() + ")";
}

Workbook::Workbook(std::vector<InputSheet> sheets, WorkbookOptions options)
    : sheets_(std::move(sheets)), options_(options), evaluator_(std::make_unique<Evaluator>()) {
  if (sheets_.empty()) throw Failure("a workbook needs at least one sheet");
  if (sheets_.size() > static_cast<size_t>(INT16_MAX)) throw Failure("a workbook has at most 32,767 sheets");
  std::unordered_set<std::u16string> seen;
  std::vector<std::u16string> names;
  for (const InputSheet& sheet : sheets_) {
    const std::string problem = SheetNameProblem(sheet.name);
    if (!problem.empty()) throw Failure(sheet.source + ": sheet name \"" + ToUtf8(sheet.name) + "\": " + problem);
    if (!seen.insert(Folded(sheet.name)).second)
      throw Failure(sheet.source + ": sheet name \"" + ToUtf8(sheet.name) + "\": another sheet has this name");
    names.push_back(sheet.name);
  }
  Formula().SheetNames(std::span<const std::u16string>(names));
  extern_sheets_ = std::make_shared<ExternSheetTable>(std::move(names));
}

Workbook::~Workbook() = default;

std::string Workbook::Place(uint16_t sheet, const InputCell& cell) const {
  return sheets_[sheet].source + ": " + ToUtf8(sheets_[sheet].name) + "!" + ToUtf8(A1Name(cell.row, cell.column));
}

FormulaCell& Workbook::NewFormula(uint16_t sheet, const InputCell& cell, std::u16string_view key) {
  FormulaCell& f = evaluator_->AddFormula(key, sheets_[sheet].name + u"!" + A1Name(cell.row, cell.column));
  f.formula.formulaString(std::u16string_view(cell.text));
  f.formula.ThisSheetNumber(static_cast<int16_t>(sheet));
  f.formula.row(static_cast<int16_t>(cell.row));
  f.formula.Column(static_cast<int16_t>(cell.column));
  f.formula.CellStyle(kCellXf);
  f.formula.Flags(kFormulaFlags);
  f.formula.ExternSheet(extern_sheets_);
  f.formula.DisplayParentheses(options_.display_parens);
  return f;
}

void Workbook::AddCells(bool compile, const Reporter& warn, const Progress& progress) {
  if (loaded_) return;
  loaded_ = true;
  size_t total = 0;
  for (const InputSheet& s : sheets_)
    for (const InputCell& c : s.cells) total += c.kind == CellKind::Formula;
  size_t done = 0;
  const char* phase = "compiling";
  const auto tick = [&] {
    if (progress && ++done % kProgressStep == 0) progress(phase, done, total);
  };

  char16_t key[kMaxKeyPrefix + 16];
  for (size_t s = 0; s < sheets_.size(); ++s) {
    const auto sheet = static_cast<uint16_t>(s);
    for (InputCell& cell : sheets_[s].cells) {
      const std::u16string name = A1Name(cell.row, cell.column);
      const std::u16string_view k(key, CellKey(static_cast<int16_t>(sheet), name, key));
      if (cell.kind == CellKind::Number) {
        evaluator_->cells().Add(k, cell.number);
        continue;
      }
      if (cell.kind == CellKind::Formula) {
        FormulaCell& f = NewFormula(sheet, cell, compile ? std::u16string_view() : k);
        if (!compile) continue;
        tick();
        std::vector<uint8_t> record;
        try {
          record = f.formula.Serialize();
        } catch (const Error& e) {
          throw Failure(Place(sheet, cell) + ": " + ToUtf8(cell.text) + ": " + ErrorText(e));
        }
        const std::string problem = ExpressionProblem(RgceOfRecord(record));
        if (problem.empty()) {
          evaluator_->cells().AddObject(k, &f);
          formulas_.push_back({sheet, &cell, &f, std::move(record)});
          continue;
        }
        const std::string message = Place(sheet, cell) + ": " + ToUtf8(cell.text) + ": malformed formula: " + problem;
        if (!options_.keep_going) throw Failure(message);
        if (warn) warn(message + "; written as text");
        cell.kind = CellKind::Text;
      }
      evaluator_->cells().Add(k, cell.text);
    }
  }

  if (!compile) return;
  phase = "computing";
  done = 0;
  for (CompiledFormula& f : formulas_) {
    tick();
    evaluator_->Compute(*f.cell);
    const FormulaValue& value = f.cell->value();
    if (const Error* e = std::get_if<Error>(&value); e != nullptr && warn)
      warn(Place(f.sheet, *f.input) + ": " + ToUtf8(f.input->text) + ": " + ErrorText(*e) + ", cached as " +
           BiffErrorName(BiffErrorCode(e->number())));
    f.cell->formula.result(CachedResult(value));
    f.record = f.cell->formula.Serialize();
  }
}

void Workbook::Compile(const Reporter& warn, const Progress& progress) { AddCells(true, warn, progress); }

void Workbook::LoadCells() { AddCells(false, {}, {}); }

FormulaValue Workbook::Evaluate(std::u16string_view formula, uint16_t this_sheet) {
  LoadCells();
  InputCell input{0, 0, CellKind::Formula, 0.0, std::u16string(formula)};
  FormulaCell& f = NewFormula(this_sheet, input, {});
  evaluator_->Compute(f);
  return f.value();
}

std::vector<uint8_t> Workbook::Stream() const {
  RecordStream out;
  RecordData bof_globals;
  // BIFF8, workbook globals, build and year of the writing application.
  bof_globals.U16(0x0600).U16(0x0005).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x00000006);
  out.Add(kBof, bof_globals);
  out.Add(kCodepage, RecordData().U16(1200));  // UTF-16
  out.Add(kWindow1, RecordData().U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258));
  // Five fonts (numbers 0 to 3 and 5: BIFF has no font 4), Arial 10 pt.
  for (int i = 0; i < 5; ++i) {
    RecordData font;
    font.U16(200).U16(0).U16(0x7FFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).ShortString(u"Arial");
    out.Add(kFont, font);
  }
  // 15 style XFs (the first is Normal), then the cell XF.
  for (int i = 0; i <= kCellXf; ++i) {
    const bool style = i < kCellXf;
    RecordData xf;
    xf.U16(0).U16(0);
    xf.U16(style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    xf.U8(0x20).U8(0).U8(0).U8(style && i > 0 ? 0xF4 : 0);
    xf.U32(0).U32(0).U16(0x20C0);
    out.Add(kXf, xf);
  }
  out.Add(kStyle, RecordData().U16(0x8000).U8(0).U8(0xFF));  // built-in Normal on XF 0

  std::vector<size_t> sheet_offset_at;
  for (const InputSheet& sheet : sheets_) {
    sheet_offset_at.push_back(out.size() + 4);
    out.Add(kBoundsheet, RecordData().U32(0).U16(0).ShortString(sheet.name));
  }
  out.Add(kSupbook, RecordData().U16(static_cast<uint16_t>(sheets_.size())).U16(0x0401));
  const auto& entries = extern_sheets_->entries();
  if ((kMaxRecordData - 2) / 6 < entries.size())
    throw Failure("the formulas refer to more than 1,370 different sheet spans");
  RecordData externsheet;
  externsheet.U16(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) externsheet.U16(e.supbook).U16(e.first).U16(e.last);
  out.Add(kExternsheet, externsheet);

  std::vector<std::u16string> strings;
  std::unordered_map<std::u16string, uint32_t> string_index;
  uint32_t references = 0;
  for (const InputSheet& sheet : sheets_)
    for (const InputCell& cell : sheet.cells)
      if (cell.kind == CellKind::Text) {
        ++references;
        if (string_index.emplace(cell.text, static_cast<uint32_t>(strings.size())).second) strings.push_back(cell.text);
      }
  AddSharedStrings(out, strings, references);
  out.Add(kEof, RecordData());

  size_t next_formula = 0;
  for (size_t s = 0; s < sheets_.size(); ++s) {
    out.Put32At(sheet_offset_at[s], static_cast<uint32_t>(out.size()));
    RecordData bof;
    bof.U16(0x0600).U16(0x0010).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x00000006);
    out.Add(kBof, bof);
    const auto& cells = sheets_[s].cells;
    uint32_t first_row = 0, last_row = 0;
    uint16_t first_column = 0, last_column = 0;
    if (!cells.empty()) {
      first_row = cells.front().row;
      last_row = cells.back().row + 1;
      first_column = 0xFFFF;
      for (const InputCell& c : cells) {
        first_column = std::min(first_column, c.column);
        last_column = std::max(last_column, static_cast<uint16_t>(c.column + 1));
      }
    }
    out.Add(kDimensions, RecordData().U32(first_row).U32(last_row).U16(first_column).U16(last_column).U16(0));
    for (const InputCell& cell : cells) {
      RecordData data;
      data.U16(static_cast<uint16_t>(cell.row)).U16(cell.column).U16(kCellXf);
      switch (cell.kind) {
        case CellKind::Number: out.Add(kNumber, data.F64(cell.number)); break;
        case CellKind::Text: out.Add(kLabelSst, data.U32(string_index.at(cell.text))); break;
        case CellKind::Formula: out.AddRaw(formulas_[next_formula++].record); break;
      }
    }
    // Grid lines, headers, zeros, outline symbols; the first sheet selected and shown.
    const uint16_t window = s == 0 ? 0x06B6 : 0x00B6;
    out.Add(kWindow2, RecordData().U16(window).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0));
    out.Add(kEof, RecordData());
  }
  return std::move(out.bytes());
}

}  // namespace brindle::xls
