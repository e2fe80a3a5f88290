#include "cli/batch_request.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "brindle/value.hpp"
#include "core/utf8.hpp"

namespace brindle::cli {
namespace {

using Value = JsonValue;

constexpr int64_t kInt16Min = -32768;
constexpr int64_t kInt16Max = 32767;
constexpr int64_t kUint16Max = 65535;
constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kUint32Max = 4294967295LL;

std::string_view View(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

bool IsUtf8(std::string_view s) {
  bool cut_short;
  return ValidUtf8Prefix(s, cut_short) == s.size();
}

// A name from the input, quoted for a message (invalid text shown as U+FFFD).
std::string Quoted(std::string_view name) {
  std::string s(1, '\'');
  AppendUtf8(s, ToUtf16Lenient(name));
  s += '\'';
  return s;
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

const char* NameOf(unsigned field) {
  for (const FieldName& f : kFields)
    if (f.field == field) return f.name.data();
  return "";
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

}  // namespace

// Where a value sits in the line, rendered only for a message:
// "row", "sheet_names[2]", "extern_sheet[0][2]", "cells['000!A1']".
struct BatchRequest::Path {
  const char* field;
  int64_t index = -1;
  int64_t sub = -1;
  const Value* key = nullptr;

  std::string Render() const {
    std::string s = field;
    const auto subscript = [&s](const std::string& text) {
      s += '[';
      s += text;
      s += ']';
    };
    if (key != nullptr) subscript(Quoted(View(*key)));
    if (index >= 0) subscript(std::to_string(index));
    if (sub >= 0) subscript(std::to_string(sub));
    return s;
  }
};

bool BatchRequest::Fail(std::string message) {
  error = std::move(message);
  return false;
}

bool BatchRequest::Fail(const Path& path, std::string_view problem) {
  return Fail(path.Render() + ": " + std::string(problem));
}

bool BatchRequest::Integer(const Value& v, const Path& path, int64_t min, int64_t max, int64_t& n) {
  if (!v.IsNumber()) return Fail(path, "must be an integer");
  bool in_range;
  if (v.IsInt64()) {
    n = v.GetInt64();
    in_range = n >= min && n <= max;
  } else if (v.IsUint64()) {
    in_range = false;
  } else {  // written with a fraction or an exponent: taken when integral
    const double d = v.GetDouble();
    if (std::trunc(d) != d) return Fail(path, "must be an integer");
    in_range = d >= static_cast<double>(min) && d <= static_cast<double>(max);
    if (in_range) n = static_cast<int64_t>(d);
  }
  if (!in_range) return Fail(path, "out of range, " + std::to_string(min) + " to " + std::to_string(max));
  return true;
}

// -32,768 to 65,535, taken as its 16-bit pattern.
bool BatchRequest::Bits16(const Value& v, const Path& path, int16_t& n) {
  int64_t wide;
  if (!Integer(v, path, kInt16Min, kUint16Max, wide)) return false;
  n = static_cast<int16_t>(static_cast<uint16_t>(wide & 0xFFFF));
  return true;
}

// -2,147,483,648 to 4,294,967,295, taken as its 32-bit pattern.
bool BatchRequest::Bits32(const Value& v, const Path& path, int32_t& n) {
  int64_t wide;
  if (!Integer(v, path, kInt32Min, kUint32Max, wide)) return false;
  n = static_cast<int32_t>(static_cast<uint32_t>(wide & 0xFFFFFFFF));
  return true;
}

bool BatchRequest::ResultBits(const Value& v, const Path& path, double& d) {
  constexpr std::string_view kProblem = "must be a string of exactly 16 hex digits";
  if (!v.IsString() || v.GetStringLength() != 16) return Fail(path, kProblem);
  uint64_t bits = 0;
  for (const char c : View(v)) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      return Fail(path, kProblem);
    }
    bits = bits << 4 | digit;
  }
  d = std::bit_cast<double>(bits);
  return true;
}

// The string as UTF-16 in `out`, whose storage is reused.
bool BatchRequest::Text(const Value& v, const Path& path, std::u16string& out) {
  if (!v.IsString()) return Fail(path, "must be a string");
  // Not valid when it holds an escaped unpaired surrogate.
  if (!AssignUtf16(out, View(v))) return Fail(path, "not valid Unicode text");
  return true;
}

bool BatchRequest::Boolean(const Value& v, const Path& path, bool& b) {
  if (!v.IsBool()) return Fail(path, "must be true or false");
  b = v.GetBool();
  return true;
}

// Marks a member's field as seen; an unknown or repeated name is an error.
bool BatchRequest::Field(const Value& name, unsigned& seen, unsigned& field) {
  for (const FieldName& f : kFields) {
    if (f.name != View(name)) continue;
    if ((seen & f.field) != 0) return Fail("duplicate field " + Quoted(View(name)));
    seen |= f.field;
    field = f.field;
    return true;
  }
  return Fail("unknown field " + Quoted(View(name)));
}

bool BatchRequest::Read(char* text, size_t length) {
  if (const void* nul = std::memchr(text, '\0', length))
    return Fail("not valid JSON at byte " + std::to_string(static_cast<const char*>(nul) - text) + ": a NUL byte");
  const Value* doc = json_.Parse(text, length, error);
  if (doc == nullptr) return false;
  if (!doc->IsObject()) return Fail("not a JSON object");

  row = column = cell_style = flags = this_sheet = 0;
  result = 0.0;
  sheet_names.clear();
  lower_bound = 0;
  has_extern_sheet = false;
  serialize = calculate = true;
  trace = false;
  language = Language::Spec;
  now.reset();
  defined_names_.clear();
  has_names_ = false;
  table.reset();
  extern_sheet->Reset(BatchExternSheet::Mode::kAuto);

  unsigned seen = 0;
  for (const auto& member : doc->GetObject()) {
    unsigned field;
    if (!Field(member.name, seen, field) || !ReadMember(field, member.value)) return false;
  }
  line_names.reset();
  if (has_names_) {
    std::vector<std::u16string> sheets;
    sheets.reserve(sheet_names.size());
    for (const std::string_view name : sheet_names) sheets.push_back(ToUtf16(name));
    try {
      line_names = std::make_shared<LineNames>(NameTable(std::move(defined_names_), std::move(sheets)), lower_bound);
    } catch (const Error& e) {  // a name that cannot be defined
      return Fail(Path{"names"}, e.what());
    }
  }
  if ((seen & kFormula) == 0) return Fail("missing field 'formula'");
  if ((seen & kResult) != 0 && (seen & kResultBits) != 0) return Fail("result and result_bits: give one, not both");
  return true;
}

bool BatchRequest::ReadMember(unsigned field, const Value& v) {
  const Path path{NameOf(field)};
  switch (field) {
    case kFormula: return Text(v, path, formula_text);
    case kRow: return Bits16(v, path, row);
    case kColumn: return Bits16(v, path, column);
    case kCellStyle: return Bits16(v, path, cell_style);
    case kFlags: return Bits16(v, path, flags);
    case kThisSheet: return Bits16(v, path, this_sheet);
    case kResult:
      if (!v.IsNumber()) return Fail(path, "must be a number");
      result = v.GetDouble();
      return true;
    case kResultBits: return ResultBits(v, path, result);
    case kSheetNames: return ReadSheetNames(v);
    case kExternSheet: return ReadExternSheet(v);
    case kCells: return ReadCells(v);
    case kDo: return ReadDo(v);
    case kTrace: return Boolean(v, path, trace);
    case kLanguage:
      if (v.IsString() && View(v) == "spec") {
        language = Language::Spec;
      } else if (v.IsString() && View(v) == "full") {
        language = Language::Full;
      } else {
        return Fail(path, "must be 'spec' or 'full'");
      }
      return true;
    case kNames: return ReadDefinedNames(v);
    default:  // kNow
      if (!v.IsNumber()) return Fail(path, "must be a number (a date serial)");
      now = v.GetDouble();
      return true;
  }
}

// An array of names (lower bound 0) or {"lower_bound": n, "names": [...]}.
bool BatchRequest::ReadSheetNames(const Value& v) {
  if (v.IsArray()) return ReadNames(v, "sheet_names");
  if (!v.IsObject())
    return Fail(Path{"sheet_names"}, "must be an array of strings or an object with lower_bound and names");
  const Value* names = nullptr;
  bool has_bound = false;
  for (const auto& member : v.GetObject()) {
    const std::string_view name = View(member.name);
    if (name == "lower_bound" && !has_bound) {
      int64_t bound;
      if (!Integer(member.value, Path{"sheet_names.lower_bound"}, kInt16Min, kInt16Max, bound)) return false;
      lower_bound = static_cast<int32_t>(bound);
      has_bound = true;
    } else if (name == "names" && names == nullptr) {
      names = &member.value;
    } else if (name == "lower_bound" || name == "names") {
      return Fail("sheet_names: duplicate field " + Quoted(name));
    } else {
      return Fail("sheet_names: unknown field " + Quoted(name));
    }
  }
  if (!has_bound) return Fail("sheet_names: missing field 'lower_bound'");
  if (names == nullptr) return Fail("sheet_names: missing field 'names'");
  return ReadNames(*names, "sheet_names.names");
}

bool BatchRequest::ReadNames(const Value& names, const char* field) {
  if (!names.IsArray()) return Fail(Path{field}, "must be an array of strings");
  for (rapidjson::SizeType i = 0; i < names.Size(); ++i) {
    const Value& name = names[i];
    if (!name.IsString()) return Fail(Path{field, static_cast<int64_t>(i)}, "must be a string");
    // Not valid when it holds an escaped unpaired surrogate.
    if (!IsUtf8(View(name))) return Fail(Path{field, static_cast<int64_t>(i)}, "not valid Unicode text");
    sheet_names.push_back(View(name));
  }
  return true;
}

// null, "auto", or a list of [first, last, index].
bool BatchRequest::ReadExternSheet(const Value& v) {
  has_extern_sheet = !v.IsNull();
  if (v.IsNull()) return true;
  if (v.IsString() && View(v) == "auto") {
    extern_sheet->Reset(BatchExternSheet::Mode::kAuto);
    return true;
  }
  if (!v.IsArray()) return Fail(Path{"extern_sheet"}, "must be null, 'auto' or a list of [first, last, index]");
  extern_sheet->Reset(BatchExternSheet::Mode::kListed);
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& triple = v[i];
    const auto at = static_cast<int64_t>(i);
    if (!triple.IsArray() || triple.Size() != 3) return Fail(Path{"extern_sheet", at}, "must be [first, last, index]");
    int32_t index;
    if (!Text(triple[0], Path{"extern_sheet", at, 0}, first_) || !Text(triple[1], Path{"extern_sheet", at, 1}, last_) ||
        !Bits32(triple[2], Path{"extern_sheet", at, 2}, index))
      return false;
    extern_sheet->List(first_, last_, index);
  }
  return true;
}

// Cell key to a cell value ({"error": "#N/A"} for an error value), or to
// {"item": value} for an item that is not a cell object; added in the line's
// order, so the first of two keys that fold alike wins.
bool BatchRequest::ReadCells(const Value& v) {
  if (!v.IsObject()) return Fail(Path{"cells"}, "must be an object");
  if (v.MemberCount() == 0) return true;
  CellTable& cells_table = table.emplace();
  for (const auto& member : v.GetObject()) {
    const Path path{"cells", -1, -1, &member.name};
    if (!Text(member.name, path, key_)) return false;
    const Value* value = &member.value;
    bool is_cell = true;
    if (value->IsObject()) {
      if (value->MemberCount() != 1 ||
          (View(value->MemberBegin()->name) != "item" && View(value->MemberBegin()->name) != "error"))
        return Fail(path, "an object here must be {'item': value}");
      is_cell = View(value->MemberBegin()->name) == "error";
      value = &value->MemberBegin()->value;
    }
    CellValue cell;
    if (is_cell && &member.value != value) {
      std::optional<ErrorCode> code;
      if (value->IsString()) {
        std::u16string literal;
        if (!Text(*value, path, literal)) return false;
        code = ParseErrorLiteral(literal);
      }
      if (!code) return Fail(path, "an error must be one of #NULL!, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A");
      cell = ErrorValue{*code};
    } else if (value->IsNull()) {
      cell = std::monostate{};
    } else if (value->IsNumber()) {
      cell = value->GetDouble();
    } else if (value->IsBool()) {
      cell = value->GetBool();
    } else if (value->IsString()) {
      std::u16string text;
      if (!Text(*value, path, text)) return false;
      cell = std::move(text);
    } else {
      return Fail(path, "must be null, a number, a Boolean, a string or {'item': value}");
    }
    if (is_cell)
      cells_table.Add(key_, std::move(cell));
    else
      cells_table.AddNonCell(key_);
  }
  return true;
}

// A list of names, each a string or {"name", "sheet", "function",
// "refers_to"}; the first is index 1.
bool BatchRequest::ReadDefinedNames(const Value& v) {
  if (!v.IsArray()) return Fail(Path{"names"}, "must be a list of names");
  has_names_ = true;
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& item = v[i];
    const Path path{"names", static_cast<int64_t>(i)};
    DefinedName name;
    if (item.IsString()) {
      if (!Text(item, path, name.name)) return false;
    } else if (item.IsObject()) {
      bool has_name = false;
      for (const auto& member : item.GetObject()) {
        const std::string_view key = View(member.name);
        const Path field{key == "name"        ? "names[].name"
                         : key == "sheet"     ? "names[].sheet"
                         : key == "function"  ? "names[].function"
                                              : "names[].refers_to"};
        bool ok;
        if (key == "name") {
          ok = Text(member.value, field, name.name);
          has_name = true;
        } else if (key == "sheet") {
          ok = Text(member.value, field, name.sheet.emplace());
        } else if (key == "function") {
          ok = Boolean(member.value, field, name.function);
        } else if (key == "refers_to") {
          ok = Text(member.value, field, name.refers_to);
        } else {
          return Fail(path, "unknown field " + Quoted(key));
        }
        if (!ok) return false;
      }
      if (!has_name) return Fail(path, "missing field 'name'");
    } else {
      return Fail(path, "must be a name or {'name': ..., 'sheet': ..., 'function': ..., 'refers_to': ...}");
    }
    defined_names_.push_back(std::move(name));
  }
  return true;
}

bool BatchRequest::ReadDo(const Value& v) {
  if (!v.IsArray() || v.Empty()) return Fail(Path{"do"}, "must be a non-empty list of 'serialize' and 'calculate'");
  serialize = calculate = false;
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    const Value& step = v[i];
    if (step.IsString() && View(step) == "serialize")
      serialize = true;
    else if (step.IsString() && View(step) == "calculate")
      calculate = true;
    else
      return Fail(Path{"do", static_cast<int64_t>(i)}, "must be 'serialize' or 'calculate'");
  }
  return true;
}

}  // namespace brindle::cli
