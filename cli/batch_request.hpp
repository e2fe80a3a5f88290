// The request of one `brindle batch` line: the JSON object read in full and
// checked before anything runs, and turned into the fields and host objects
// a Formula runs with. A line that is wrong gives a message and no exception,
// so that a stream of bad lines costs no more than one of good ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "cli/batch_hosts.hpp"
#include "cli/json_line.hpp"

namespace brindle::cli {

class BatchRequest {
 public:
  // Reads the `length` bytes at `text` in place (see JsonLine::Parse): false
  // when the line is wrong, with the message in `error`. Running out of
  // memory throws std::bad_alloc or brindle::Error 7.
  bool Read(char* text, size_t length);

  std::string error;  // what is wrong with the line: "row: must be an integer"

  std::u16string formula_text;
  int16_t row = 0, column = 0, cell_style = 0, flags = 0, this_sheet = 0;
  double result = 0.0;
  // The sheet names as the line wrote them (valid UTF-8), until the next Read.
  std::vector<std::string_view> sheet_names;
  int32_t lower_bound = 0;
  bool has_extern_sheet = false, serialize = true, calculate = true, trace = false;
  brindle::Language language = brindle::Language::Spec;
  std::optional<double> now;
  std::shared_ptr<BatchExternSheet> extern_sheet = std::make_shared<BatchExternSheet>();
  std::optional<CellTable> table;            // the line's cells, if any
  std::shared_ptr<NamesObject> line_names;  // the line's defined names, if any

 private:
  using Value = JsonValue;
  struct Path;

  bool Fail(std::string message);
  bool Fail(const Path& path, std::string_view problem);
  bool Integer(const Value& v, const Path& path, int64_t min, int64_t max, int64_t& n);
  bool Bits16(const Value& v, const Path& path, int16_t& n);
  bool Bits32(const Value& v, const Path& path, int32_t& n);
  bool ResultBits(const Value& v, const Path& path, double& d);
  bool Text(const Value& v, const Path& path, std::u16string& out);
  bool Boolean(const Value& v, const Path& path, bool& b);
  bool Field(const Value& name, unsigned& seen, unsigned& field);

  bool ReadMember(unsigned field, const Value& v);
  bool ReadSheetNames(const Value& v);
  bool ReadNames(const Value& names, const char* field);
  bool ReadExternSheet(const Value& v);
  bool ReadCells(const Value& v);
  bool ReadDo(const Value& v);
  bool ReadDefinedNames(const Value& v);

  JsonLine json_;  // the reader and its memory, kept from line to line
  std::vector<DefinedName> defined_names_;
  bool has_names_ = false;
  std::u16string first_, last_, key_;  // text reused from line to line
};

}  // namespace brindle::cli
