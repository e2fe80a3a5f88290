#include "cli/batch_line.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "brindle/error.hpp"
#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"
#include "core/utf8.hpp"
#include "cli/batch_hosts.hpp"
#include "cli/batch_json.hpp"
#include "cli/json_line.hpp"

namespace brindle::cli {
namespace {

using Value = JsonValue;

constexpr int64_t kInt16Min = -32768;
constexpr int64_t kInt16Max = 32767;
constexpr int64_t kUint16Max = 65535;
constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kUint32Max = 4294967295LL;

// What is wrong with a line; reported as its input_error.
struct InputError {
  std::string message;
};

std::string_view View(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

// A name from the input, quoted for a message (invalid text shown as U+FFFD).
std::string Quoted(std::string_view name) {
  std::string s(1, '\'');
  AppendUtf8(s, ToUtf16Lenient(name));
  s += '\'';
  return s;
}

// Where a value sits in the line, rendered only for a message:
// "row", "sheet_names[2]", "extern_sheet[0][2]", "cells['000!A1']".
struct Path {
  const char* field;
  int64_t index = -1;
  int64_t sub = -1;
  const Value* key = nullptr;

  std::string Render() const {
    std::string s = field;
    if (key != nullptr) s += "[" + Quoted(View(*key)) + "]";
    if (index >= 0) s += "[" + std::to_string(index) + "]";
    if (sub >= 0) s += "[" + std::to_string(sub) + "]";
    return s;
  }
};

[[noreturn]] void Fail(std::string message) { throw InputError{std::move(message)}; }
[[noreturn]] void Fail(const Path& path, std::string_view problem) {
  Fail(path.Render() + ": " + std::string(problem));
}

int64_t Integer(const Value& v, const Path& path, int64_t min, int64_t max) {
  if (!v.IsNumber()) Fail(path, "must be an integer");
  bool in_range;
  int64_t n = 0;
  if (v.IsInt64()) {
    n = v.GetInt64();
    in_range = n >= min && n <= max;
  } else if (v.IsUint64()) {
    in_range = false;
  } else {  // written with a fraction or an exponent: taken when integral
    const double d = v.GetDouble();
    if (std::trunc(d) != d) Fail(path, "must be an integer");
    in_range = d >= static_cast<double>(min) && d <= static_cast<double>(max);
    if (in_range) n = static_cast<int64_t>(d);
  }
  if (!in_range) Fail(path, "out of range, " + std::to_string(min) + " to " + std::to_string(max));
  return n;
}

// -32,768 to 65,535, taken as its 16-bit pattern.
int16_t Bits16(const Value& v, const Path& path) {
  const int64_t n = Integer(v, path, kInt16Min, kUint16Max);
  return static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFF));
}

// -2,147,483,648 to 4,294,967,295, taken as its 32-bit pattern.
int32_t Bits32(const Value& v, const Path& path) {
  const int64_t n = Integer(v, path, kInt32Min, kUint32Max);
  return static_cast<int32_t>(static_cast<uint32_t>(n & 0xFFFFFFFF));
}

double ResultBits(const Value& v, const Path& path) {
  if (!v.IsString() || v.GetStringLength() != 16) Fail(path, "must be a string of exactly 16 hex digits");
  uint64_t bits = 0;
  for (const char c : View(v)) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      Fail(path, "must be a string of exactly 16 hex digits");
    }
    bits = bits << 4 | digit;
  }
  return std::bit_cast<double>(bits);
}

// The string as UTF-16 in `out`, whose storage is reused.
void TextInto(std::u16string& out, const Value& v, const Path& path) {
  if (!v.IsString()) Fail(path, "must be a string");
  // Not valid when it holds an escaped unpaired surrogate.
  if (!AssignUtf16(out, View(v))) Fail(path, "not valid Unicode text");
}

std::u16string Text(const Value& v, const Path& path) {
  std::u16string text;
  TextInto(text, v, path);
  return text;
}

bool Boolean(const Value& v, const Path& path) {
  if (!v.IsBool()) Fail(path, "must be true or false");
  return v.GetBool();
}

// The fields of an input line; each has one bit in a set of fields seen.
enum Field : unsigned {
  kFormula = 1u << 0,
  kRow = 1u << 1,
  kColumn = 1u << 2,
  kCellStyle = 1u << 3,
  kFlags = 1u << 4,
  kThisSheet = 1u << 5,
  kResult = 1u << 6,
  kResultBits = 1u << 7,
  kSheetNames = 1u << 8,
  kExternSheet = 1u << 9,
  kCells = 1u << 10,
  kDo = 1u << 11,
  kTrace = 1u << 12,
  kLanguage = 1u << 13,
  kNames = 1u << 14,
  kNow = 1u << 15,
};

struct FieldName {
  std::string_view name;
  Field field;
};

constexpr FieldName kFields[] = {
    {"formula", kFormula},         {"row", kRow},
    {"column", kColumn},           {"cell_style", kCellStyle},
    {"flags", kFlags},             {"this_sheet", kThisSheet},
    {"result", kResult},           {"result_bits", kResultBits},
    {"sheet_names", kSheetNames},  {"extern_sheet", kExternSheet},
    {"cells", kCells},             {"do", kDo},
    {"trace", kTrace},             {"language", kLanguage},
    {"names", kNames},             {"now", kNow},
};

const char* NameOf(Field field) {
  for (const FieldName& f : kFields)
    if (f.field == field) return f.name.data();
  return "";
}

// Marks a member's field as seen; an unknown or repeated name is an error.
Field Seen(const Value& name, unsigned& seen) {
  for (const FieldName& f : kFields) {
    if (f.name != View(name)) continue;
    if ((seen & f.field) != 0) Fail("duplicate field " + Quoted(View(name)));
    seen |= f.field;
    return f.field;
  }
  Fail("unknown field " + Quoted(View(name)));
}

// The line's names: sheets counted from the line's lower bound, as
// this_sheet counts them, looked up in a table that counts from 0.
class LineNames : public NamesObject {
 public:
  LineNames(NameTable table, int32_t lower_bound) : table_(std::move(table)), lower_bound_(lower_bound) {}
  NameIndex NameIndexOf(std::u16string_view name, int16_t sheet) override {
    const int32_t index = sheet - lower_bound_;
    return table_.NameIndexOf(name, index >= 0 && index <= INT16_MAX ? static_cast<int16_t>(index) : int16_t{-1});
  }
  std::optional<std::u16string> RefersTo(uint32_t index) override { return table_.RefersTo(index); }

 private:
  NameTable table_;
  int32_t lower_bound_;
};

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
  JsonLine json;  // the reader and its memory, kept from line to line

  Formula formula;
  std::shared_ptr<BatchExternSheet> extern_sheet = std::make_shared<BatchExternSheet>();
  TracingCells cells;
  std::optional<CellTable> table;
  std::vector<std::u16string> sheet_names;  // the first sheet_count are the line's
  // The sheet names last given to SheetNames, as the input wrote them: a
  // line with the same names and bound leaves the table as it is.
  std::vector<std::string> applied_names;
  int32_t applied_bound = 0;
  bool applied = false;
  bool same_names;  // the line's names are applied_names
  std::array<uint8_t, kMaxRecordSize> record;  // a default-language record

  // The line's request, read in full before anything runs.
  std::u16string formula_text;
  int16_t row, column, cell_style, flags, this_sheet;
  double result;
  size_t sheet_count;
  int32_t lower_bound;
  bool has_extern_sheet, serialize, calculate, trace;
  Language language;
  std::optional<double> now;
  std::vector<DefinedName> defined_names;
  bool has_names;
  std::shared_ptr<LineNames> line_names;

  void Read(char* text, size_t length);
  void ReadSheetNames(const Value& v);
  void ReadNames(const Value& names, const char* field);
  void ReadExternSheet(const Value& v);
  void ReadCells(const Value& v);
  void ReadDo(const Value& v);
  void ReadDefinedNames(const Value& v);
  void ApplySheetNames();
  void Run(std::string& out);
};

void BatchLine::State::Read(char* text, size_t length) {
  if (const void* nul = std::memchr(text, '\0', length))
    Fail("not valid JSON at byte " + std::to_string(static_cast<const char*>(nul) - text) + ": a NUL byte");
  std::string error;
  const Value* doc = json.Parse(text, length, error);
  if (doc == nullptr) Fail(std::move(error));
  if (!doc->IsObject()) Fail("not a JSON object");

  row = column = cell_style = flags = this_sheet = 0;
  result = 0.0;
  sheet_count = 0;
  same_names = applied && applied_names.empty();
  lower_bound = 0;
  has_extern_sheet = false;
  serialize = calculate = true;
  trace = false;
  language = Language::Spec;
  now.reset();
  defined_names.clear();
  has_names = false;
  table.reset();
  extern_sheet->Reset(BatchExternSheet::Mode::kAuto);

  unsigned seen = 0;
  for (const auto& member : doc->GetObject()) {
    const Value& v = member.value;
    const Field field = Seen(member.name, seen);
    const Path path{NameOf(field)};
    switch (field) {
      case kFormula: TextInto(formula_text, v, path); break;
      case kRow: row = Bits16(v, path); break;
      case kColumn: column = Bits16(v, path); break;
      case kCellStyle: cell_style = Bits16(v, path); break;
      case kFlags: flags = Bits16(v, path); break;
      case kThisSheet: this_sheet = Bits16(v, path); break;
      case kResult:
        if (!v.IsNumber()) Fail(path, "must be a number");
        result = v.GetDouble();
        break;
      case kResultBits: result = ResultBits(v, path); break;
      case kSheetNames: ReadSheetNames(v); break;
      case kExternSheet: ReadExternSheet(v); break;
      case kCells: ReadCells(v); break;
      case kDo: ReadDo(v); break;
      case kTrace: trace = Boolean(v, path); break;
      case kLanguage:
        if (v.IsString() && View(v) == "spec")
          language = Language::Spec;
        else if (v.IsString() && View(v) == "full")
          language = Language::Full;
        else
          Fail(path, "must be 'spec' or 'full'");
        break;
      case kNames: ReadDefinedNames(v); break;
      case kNow:
        if (!v.IsNumber()) Fail(path, "must be a number (a date serial)");
        now = v.GetDouble();
        break;
    }
  }
  line_names.reset();
  if (has_names) {
    try {
      line_names = std::make_shared<LineNames>(
          NameTable(std::move(defined_names), std::vector<std::u16string>(sheet_names.begin(),
                                                                  sheet_names.begin() + static_cast<ptrdiff_t>(sheet_count))),
          lower_bound);
    } catch (const Error& e) {
      Fail(Path{"names"}, e.what());
    }
  }
  if ((seen & kFormula) == 0) Fail("missing field 'formula'");
  if ((seen & kResult) != 0 && (seen & kResultBits) != 0) Fail("result and result_bits: give one, not both");
}

// An array of names (lower bound 0) or {"lower_bound": n, "names": [...]}.
void BatchLine::State::ReadSheetNames(const Value& v) {
  if (v.IsArray()) return ReadNames(v, "sheet_names");
  if (!v.IsObject()) Fail(Path{"sheet_names"}, "must be an array of strings or an object with lower_bound and names");
  const Value* names = nullptr;
  bool has_bound = false;
  for (const auto& member : v.GetObject()) {
    const std::string_view name = View(member.name);
    if (name == "lower_bound" && !has_bound) {
      lower_bound = static_cast<int32_t>(Integer(member.value, Path{"sheet_names.lower_bound"}, kInt16Min, kInt16Max));
      has_bound = true;
    } else if (name == "names" && names == nullptr) {
      names = &member.value;
    } else if (name == "lower_bound" || name == "names") {
      Fail("sheet_names: duplicate field " + Quoted(name));
    } else {
      Fail("sheet_names: unknown field " + Quoted(name));
    }
  }
  if (!has_bound) Fail("sheet_names: missing field 'lower_bound'");
  if (names == nullptr) Fail("sheet_names: missing field 'names'");
  ReadNames(*names, "sheet_names.names");
}

void BatchLine::State::ReadNames(const Value& names, const char* field) {
  if (!names.IsArray()) Fail(Path{field}, "must be an array of strings");
  sheet_count = names.Size();
  same_names = applied && applied_names.size() == sheet_count;
  for (rapidjson::SizeType i = 0; i < names.Size() && same_names; ++i)
    same_names = names[i].IsString() && View(names[i]) == applied_names[i];
  if (same_names) return;
  if (sheet_names.size() < sheet_count) sheet_names.resize(sheet_count);
  for (rapidjson::SizeType i = 0; i < names.Size(); ++i)
    TextInto(sheet_names[i], names[i], Path{field, static_cast<int64_t>(i)});
}

// null, "auto", or a list of [first, last, index].
void BatchLine::State::ReadExternSheet(const Value& v) {
  has_extern_sheet = !v.IsNull();
  if (v.IsNull()) return;
  if (v.IsString() && View(v) == "auto") {
    extern_sheet->Reset(BatchExternSheet::Mode::kAuto);
    return;
  }
  if (!v.IsArray()) Fail(Path{"extern_sheet"}, "must be null, 'auto' or a list of [first, last, index]");
  extern_sheet->Reset(BatchExternSheet::Mode::kListed);
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& triple = v[i];
    const auto at = static_cast<int64_t>(i);
    if (!triple.IsArray() || triple.Size() != 3) Fail(Path{"extern_sheet", at}, "must be [first, last, index]");
    const std::u16string first = Text(triple[0], Path{"extern_sheet", at, 0});
    const std::u16string last = Text(triple[1], Path{"extern_sheet", at, 1});
    extern_sheet->List(first, last, Bits32(triple[2], Path{"extern_sheet", at, 2}));
  }
}

// Cell key to a cell value ({"error": "#N/A"} for an error value), or to
// {"item": value} for an item that is not a cell object; added in the line's
// order, so the first of two keys that fold alike wins.
void BatchLine::State::ReadCells(const Value& v) {
  if (!v.IsObject()) Fail(Path{"cells"}, "must be an object");
  if (v.MemberCount() == 0) return;
  CellTable& cells_table = table.emplace();
  for (const auto& member : v.GetObject()) {
    const Path path{"cells", -1, -1, &member.name};
    const std::u16string key = Text(member.name, path);
    const Value* value = &member.value;
    bool is_cell = true;
    if (value->IsObject()) {
      if (value->MemberCount() != 1 ||
          (View(value->MemberBegin()->name) != "item" && View(value->MemberBegin()->name) != "error"))
        Fail(path, "an object here must be {'item': value}");
      is_cell = View(value->MemberBegin()->name) == "error";
      value = &value->MemberBegin()->value;
    }
    CellValue cell;
    if (is_cell && &member.value != value) {
      const auto code = value->IsString() ? ParseErrorLiteral(Text(*value, path)) : std::nullopt;
      if (!code) Fail(path, "an error must be one of #NULL!, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A");
      cell = ErrorValue{*code};
    } else if (value->IsNull()) {
      cell = std::monostate{};
    } else if (value->IsNumber()) {
      cell = value->GetDouble();
    } else if (value->IsBool()) {
      cell = value->GetBool();
    } else if (value->IsString()) {
      cell = Text(*value, path);
    } else {
      Fail(path, "must be null, a number, a Boolean, a string or {'item': value}");
    }
    if (is_cell)
      cells_table.Add(key, std::move(cell));
    else
      cells_table.AddNonCell(key);
  }
}

// A list of names, each a string or {"name", "sheet", "function",
// "refers_to"}; the first is index 1.
void BatchLine::State::ReadDefinedNames(const Value& v) {
  if (!v.IsArray()) Fail(Path{"names"}, "must be a list of names");
  has_names = true;
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& item = v[i];
    const Path path{"names", static_cast<int64_t>(i)};
    DefinedName name;
    if (item.IsString()) {
      name.name = Text(item, path);
    } else if (item.IsObject()) {
      bool has_name = false;
      for (const auto& member : item.GetObject()) {
        const std::string_view key = View(member.name);
        const Path field{key == "name"        ? "names[].name"
                         : key == "sheet"     ? "names[].sheet"
                         : key == "function"  ? "names[].function"
                                              : "names[].refers_to"};
        if (key == "name") {
          name.name = Text(member.value, field);
          has_name = true;
        } else if (key == "sheet") {
          name.sheet = Text(member.value, field);
        } else if (key == "function") {
          name.function = Boolean(member.value, field);
        } else if (key == "refers_to") {
          name.refers_to = Text(member.value, field);
        } else {
          Fail(path, "unknown field " + Quoted(key));
        }
      }
      if (!has_name) Fail(path, "missing field 'name'");
    } else {
      Fail(path, "must be a name or {'name': ..., 'sheet': ..., 'function': ..., 'refers_to': ...}");
    }
    defined_names.push_back(std::move(name));
  }
}

void BatchLine::State::ReadDo(const Value& v) {
  if (!v.IsArray() || v.Empty()) Fail(Path{"do"}, "must be a non-empty list of 'serialize' and 'calculate'");
  serialize = calculate = false;
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& step = v[i];
    if (step.IsString() && View(step) == "serialize")
      serialize = true;
    else if (step.IsString() && View(step) == "calculate")
      calculate = true;
    else
      Fail(Path{"do", static_cast<int64_t>(i)}, "must be 'serialize' or 'calculate'");
  }
}

// Sets the thread's sheet-name table to the line's names and bound.
void BatchLine::State::ApplySheetNames() {
  if (same_names) {  // the names applied before, under another bound: sheet_names may hold others since
    if (sheet_names.size() < sheet_count) sheet_names.resize(sheet_count);
    for (size_t i = 0; i < sheet_count; ++i) AssignUtf16(sheet_names[i], applied_names[i]);
  }
  applied = false;
  formula.SheetNames(std::span<const std::u16string>(sheet_names.data(), sheet_count), lower_bound);
  applied_names.resize(sheet_count);
  for (size_t i = 0; i < sheet_count; ++i) {
    applied_names[i].clear();
    AppendUtf8(applied_names[i], sheet_names[i]);
  }
  applied_bound = lower_bound;
  applied = true;
}

void BatchLine::State::Run(std::string& out) {
  formula.formulaStringView(formula_text);
  formula.row(row);
  formula.Column(column);
  formula.CellStyle(cell_style);
  formula.Flags(flags);
  formula.ThisSheetNumber(this_sheet);
  formula.result(result);
  if (!same_names || lower_bound != applied_bound) ApplySheetNames();
  formula.ExternSheet(has_extern_sheet ? extern_sheet : nullptr);
  formula.Language(language);
  formula.Names(line_names);
  cells.Reset(table ? &*table : nullptr, trace);

  out += '{';
  if (serialize) {
    try {
      // The default language's record fits the buffer; the full language's
      // may be longer.
      std::vector<uint8_t> full_record;
      std::span<const uint8_t> bytes;
      if (language == Language::Spec) {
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
    for (size_t i = 0; i < extern_sheet->call_count(); ++i) {
      if (i > 0) out += ", ";
      out += '[';
      AppendJsonString(out, extern_sheet->call_first(i));
      out += ", ";
      AppendJsonString(out, extern_sheet->call_last(i));
      out += ']';
    }
    out += ']';
  }
  if (calculate && language == Language::Full) {
    if (serialize) out += ", ";
    formula.Now(now);
    try {
      AppendOutcome(out, formula.Evaluate(&cells));
    } catch (const Error& e) {
      out += "\"calculate_error\": ";
      AppendError(out, e);
    }
  } else if (calculate) {
    if (serialize) out += ", ";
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
  if (calculate && trace) {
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
    try {
      state_->Read(text, length);
    } catch (const InputError& e) {
      out += "{\"input_error\": ";
      AppendJsonString(out, e.message);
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
