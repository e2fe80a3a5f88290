#include "cli/batch_line.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "brindle/error.hpp"
#include "brindle/formula.hpp"
#include "cli/batch_hosts.hpp"
#include "cli/batch_json.hpp"
#include "cli/batch_request.hpp"

namespace brindle::cli {
namespace {

bool IsBlank(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  return true;
}

}  // namespace

void AppendError(std::string& out, const Error& e) {
  out += "{\"number\": ";
  AppendInteger(out, e.number());
  out += ", \"description\": ";
  AppendJsonString(out, e.description());
  out += '}';
}

void AppendLineError(std::string& out, const Error& e) {
  out += "{\"error\": ";
  AppendError(out, e);
  out += "}\n";
}

struct BatchLine::State {
  BatchRequest request;  // the line's, read in full before anything runs
  Formula formula;
  TracingCells cells;
  std::array<uint8_t, kMaxRecordSize> record;  // a default-language record
  // The sheet names last given to SheetNames, as the input wrote them: a
  // line with the same names and bound leaves the thread's table as it is.
  std::vector<std::string> applied_names;
  int32_t applied_bound = 0;
  bool applied = false;

  void ApplySheetNames();
  void Run(std::string& out);
};

// Sets the thread's sheet-name table to the line's names and bound, unless
// it holds them already.
void BatchLine::State::ApplySheetNames() {
  const BatchRequest& r = request;
  if (applied && applied_bound == r.lower_bound &&
      std::equal(applied_names.begin(), applied_names.end(), r.sheet_names.begin(), r.sheet_names.end()))
    return;
  applied = false;
  applied_names.resize(r.sheet_names.size());
  for (size_t i = 0; i < applied_names.size(); ++i) applied_names[i].assign(r.sheet_names[i]);
  formula.SheetNames(std::span<const std::string>(applied_names), r.lower_bound);
  applied_bound = r.lower_bound;
  applied = true;
}

void BatchLine::State::Run(std::string& out) {
  BatchRequest& r = request;
  formula.formulaStringView(r.formula_text);
  formula.row(r.row);
  formula.Column(r.column);
  formula.CellStyle(r.cell_style);
  formula.Flags(r.flags);
  formula.ThisSheetNumber(r.this_sheet);
  formula.result(r.result);
  ApplySheetNames();
  formula.ExternSheet(r.has_extern_sheet ? r.extern_sheet : nullptr);
  formula.Language(r.language);
  formula.Names(r.line_names);
  cells.Reset(r.table ? &*r.table : nullptr, r.trace);

  out += '{';
  if (r.serialize) {
    try {
      // The default language's record fits the buffer; the full language's
      // may be longer.
      std::vector<uint8_t> full_record;
      std::span<const uint8_t> bytes;
      if (r.language == Language::Spec) {
        bytes = std::span<const uint8_t>(record.data(), formula.Serialize(record));
      } else {
        full_record = formula.Serialize();
        bytes = full_record;
      }
      out += "\"record\": \"";
      AppendHex(out, bytes);
      out += '"';
    } catch (const Error& e) {
      out += "\"serialize_error\": ";
      AppendError(out, e);
    }
    out += ", \"xti_calls\": [";
    for (size_t i = 0; i < r.extern_sheet->call_count(); ++i) {
      if (i > 0) out += ", ";
      out += '[';
      AppendJsonString(out, r.extern_sheet->call_first(i));
      out += ", ";
      AppendJsonString(out, r.extern_sheet->call_last(i));
      out += ']';
    }
    out += ']';
  }
  if (r.calculate && r.language == Language::Full) {
    if (r.serialize) out += ", ";
    formula.Now(r.now);
    try {
      AppendOutcome(out, formula.Evaluate(&cells));
    } catch (const Error& e) {
      out += "\"calculate_error\": ";
      AppendError(out, e);
    }
  } else if (r.calculate) {
    if (r.serialize) out += ", ";
    try {
      const CalcResult value = formula.CalculateCell(&cells);
      out += "\"value\": ";
      if (value) {
        AppendJsonDouble(out, *value);
        out += ", \"value_bits\": \"";
        AppendDoubleBits(out, *value);
        out += '"';
      } else {
        out += "null";
      }
    } catch (const Error& e) {
      out += "\"calculate_error\": ";
      AppendError(out, e);
    }
  }
  if (r.calculate && r.trace) {
    out += ", \"lookups\": [";
    for (size_t i = 0; i < cells.lookup_count(); ++i) {
      if (i > 0) out += ", ";
      AppendJsonString(out, cells.lookup(i));
    }
    out += ']';
  }
  out += "}\n";
}

BatchLine::BatchLine(uint64_t lookup_limit) : state_(std::make_unique<State>()) {
  state_->formula.LookupLimit(lookup_limit);
}
BatchLine::~BatchLine() = default;

void BatchLine::Process(char* text, size_t length, std::string& out) {
  if (IsBlank(text, length)) return;
  const size_t start = out.size();
  try {
    if (!state_->request.Read(text, length)) {
      out += "{\"input_error\": ";
      AppendJsonString(out, state_->request.error);
      out += "}\n";
      return;
    }
    state_->Run(out);
  } catch (const Error& e) {  // error 7 from the library, outside Serialize and CalculateCell
    out.resize(start);
    AppendLineError(out, e);
  } catch (const std::bad_alloc&) {  // the line's own memory; the next line starts afresh
    out.resize(start);
    AppendLineError(out, Error(ErrorNumber::OutOfMemory));
  }
}

}  // namespace brindle::cli
