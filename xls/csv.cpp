#include "xls/csv.hpp"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "core/numeric.hpp"
#include "xls/failure.hpp"

namespace brindle::xls {
namespace {

int NoSpaces(unsigned char) { return 0; }

struct ParseState {
  const CsvFieldHandler* field;
  uint32_t record = 0;
  uint32_t next_field = 0;
  int last_terminator = 0;
};

void OnField(void* data, size_t length, void* state_ptr) {
  auto& state = *static_cast<ParseState*>(state_ptr);
  const std::string_view text(data == nullptr ? "" : static_cast<const char*>(data), data == nullptr ? 0 : length);
  (*state.field)(state.record, state.next_field++, text);
}

void OnRecord(int terminator, void* state_ptr) {
  auto& state = *static_cast<ParseState*>(state_ptr);
  // Every line break is reported, so that blank lines keep their rows; the
  // LF of a CRLF arrives as a record of its own and is not one.
  const bool lf_of_crlf = state.next_field == 0 && terminator == '\n' && state.last_terminator == '\r';
  state.last_terminator = terminator;
  if (lf_of_crlf) return;
  ++state.record;
  state.next_field = 0;
}

uint32_t LineAt(std::string_view bytes, size_t offset) {
  uint32_t line = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i)
    if (bytes[i] == '\n') ++line;
  return line;
}

std::string CellPlace(const InputSheet& sheet, uint32_t row, uint32_t column) {
  std::string place = sheet.source;
  if (column < kMaxColumns && row < kMaxRows) {
    place += ": ";
    place += ToUtf8(sheet.name);
    place += '!';
    place += ToUtf8(A1Name(row, static_cast<uint16_t>(column)));
  } else {
    place += ": sheet ";
    place += ToUtf8(sheet.name);
    place += ", row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
  }
  return place;
}

}  // namespace

void ParseCsv(std::string_view bytes, const std::string& source, const CsvFieldHandler& field) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) throw Failure(source + ": out of memory");
  csv_set_space_func(&parser, NoSpaces);
  ParseState state{&field};
  struct Free {
    csv_parser* p;
    ~Free() { csv_free(p); }
  } free_parser{&parser};

  const size_t parsed = csv_parse(&parser, bytes.data(), bytes.size(), OnField, OnRecord, &state);
  if (parsed != bytes.size() || csv_fini(&parser, OnField, OnRecord, &state) != 0) {
    const size_t at = parsed != bytes.size() ? parsed : bytes.size();
    throw Failure(source + ": line " + std::to_string(LineAt(bytes, at)) + ": malformed CSV (" +
                  csv_strerror(csv_error(&parser)) + ")");
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(path + ": cannot open: " + std::strerror(errno));
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw Failure(path + ": cannot read: " + std::strerror(errno));
  return std::move(out).str();
}

InputSheet ParseCsvSheet(std::string_view bytes, std::string source, std::u16string name) {
  InputSheet sheet{std::move(name), std::move(source), {}};
  ParseCsv(bytes, sheet.source, [&](uint32_t record, uint32_t column, std::string_view text) {
    if (text.empty()) return;
    if (record >= kMaxRows)
      throw Failure(CellPlace(sheet, record, column) + ": a sheet has at most 65,536 rows");
    if (column >= kMaxColumns)
      throw Failure(CellPlace(sheet, record, column) + ": a sheet has at most 256 columns (A to IV)");
    InputCell cell{record, static_cast<uint16_t>(column), CellKind::Text, 0.0, {}};
    try {
      cell.text = ToUtf16(text);
    } catch (const Error&) {
      throw Failure(CellPlace(sheet, record, column) + ": the text is not valid UTF-8");
    }
    if (cell.text.front() == u'=') {
      cell.kind = CellKind::Formula;
    } else if (IsNumeric(cell.text)) {
      try {
        cell.number = NumericToDouble(cell.text);
      } catch (const Error& e) {
        throw Failure(CellPlace(sheet, record, column) + ": the number " + std::string(text) +
                      " is too large (error " + std::to_string(e.number()) + ")");
      }
      cell.kind = CellKind::Number;
      cell.text.clear();
    }
    if (cell.text.size() > kMaxText)
      throw Failure(CellPlace(sheet, record, column) + ": a cell holds at most 32,767 characters");
    sheet.cells.push_back(std::move(cell));
  });
  return sheet;
}

InputSheet ReadCsvSheet(const std::string& path, std::u16string name) {
  return ParseCsvSheet(ReadFile(path), path, std::move(name));
}

std::u16string SheetNameOfPath(const std::string& path) {
  return ToUtf16Lenient(std::filesystem::path(path).stem().string());
}

}  // namespace brindle::xls
