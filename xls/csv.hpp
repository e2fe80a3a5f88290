// RFC 4180 CSV in UTF-8: fields separated by commas, records by CRLF or LF,
// quoted fields with "" for a quote. Sheets and key,value cell lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "xls/sheet.hpp"

namespace brindle::xls {

// Calls `field` for every field of every record, empty ones too, with the
// 0-based record and field numbers; a blank line is a record without fields.
// A leading UTF-8 byte-order mark is skipped. Malformed quoting is a Failure
// naming `source` and the line.
using CsvFieldHandler = std::function<void(uint32_t record, uint32_t field, std::string_view text)>;
void ParseCsv(std::string_view bytes, const std::string& source, const CsvFieldHandler& field);

// The whole file; a Failure naming it when it cannot be read.
std::string ReadFile(const std::string& path);

// One sheet: record n is row n, field m is column m. A field starting with
// "=" is a formula, a numeric one a number, any other text; an empty field is
// no cell. The grid limits and UTF-8 are checked, naming the cell.
InputSheet ParseCsvSheet(std::string_view bytes, std::string source, std::u16string name);
InputSheet ReadCsvSheet(const std::string& path, std::u16string name);

// The sheet name of a CSV path: its file name without the last extension.
std::u16string SheetNameOfPath(const std::string& path);

}  // namespace brindle::xls
