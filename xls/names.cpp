#include "xls/names.hpp"

#include "core/case.hpp"
#include "full/compile/compile.hpp"
#include "full/compile/writer.hpp"
#include "xls/misuse.hpp"
#include "xls/sheet_data.hpp"

namespace brindle::xls {
namespace {

constexpr std::u16string_view kBuiltInNames[] = {
    u"Consolidate_Area", u"Auto_Open",   u"Auto_Close",  u"Extract",         u"Database",       u"Criteria",
    u"Print_Area",       u"Print_Titles", u"Recorder",   u"Data_Form",       u"Auto_Activate",  u"Auto_Deactivate",
    u"Sheet_Title",      u"_FilterDatabase",
};

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A1 within the BIFF8 grid, or R1C1 in any of its shapes (R, C, R2, C3, R2C3).
bool IsCellReference(std::u16string_view s) {
  size_t i = 0;
  uint32_t column = 0;
  while (i < s.size() && i < 3 && ((s[i] >= u'A' && s[i] <= u'Z') || (s[i] >= u'a' && s[i] <= u'z')))
    column = column * 26 + (FoldCase(s[i++]) - u'a' + 1);
  if (i > 0 && i < s.size() && column <= kMaxColumns) {
    uint64_t row = 0;
    size_t j = i;
    while (j < s.size() && IsDigit(s[j]) && row <= kMaxRows) row = row * 10 + (s[j++] - u'0');
    if (j == s.size() && row >= 1 && row <= kMaxRows) return true;
  }
  size_t k = 0;
  const auto part = [&](char16_t letter) {
    if (k < s.size() && FoldCase(s[k]) == letter) {
      ++k;
      while (k < s.size() && IsDigit(s[k])) ++k;
      return true;
    }
    return false;
  };
  const bool r = part(u'r');
  const bool c = part(u'c');
  return (r || c) && k == s.size();
}

}  // namespace

std::string DefinedNameProblem(std::u16string_view name) {
  if (name.empty() || name.size() > 255) return "a defined name has 1 to 255 characters";
  for (std::u16string_view b : kBuiltInNames)
    if (EqualNoCase(b, name)) return "a built-in name, which this writer does not write";
  if (!IsLetter(name[0]) && name[0] != u'_' && name[0] != u'\\')
    return "a defined name starts with a letter, \"_\" or \"\\\"";
  for (char16_t c : name.substr(1))
    if (!IsLetter(c) && !IsDigit(c) && c != u'_' && c != u'.' && c != u'?' && c != u'\\')
      return "a defined name holds only letters, digits, \"_\", \".\", \"?\" and \"\\\"";
  if (IsCellReference(name)) return "a defined name cannot be a cell reference";
  if (EqualNoCase(name, u"TRUE") || EqualNoCase(name, u"FALSE")) return "a defined name cannot be TRUE or FALSE";
  return {};
}

NameTokens CompileNameDefinition(std::u16string_view definition, std::optional<uint16_t> sheet,
                                 const std::vector<std::u16string>& sheet_names, NamesObject* names,
                                 ExternSheetObject* extern_sheets) {
  full::Program program;
  full::CompileContext context{names, static_cast<int16_t>(sheet.value_or(0)), {}};
  if (sheet) context.own_sheet = sheet_names.at(*sheet);  // references without a sheet are to it
  full::Compile(definition, context, program);
  for (const full::Reference& r : program.references)
    if (!r.has_sheets) Misuse("a workbook-level name names the sheet of each reference (=Sheet1!$A$1)");
  if (!program.ops.empty() && program.ops.back().kind == full::OpKind::Reference)
    full::SetClass(program, program.ops.back(), biff::PtgClass::Reference);
  const full::ExpressionSize size = full::SizeOf(program);
  NameTokens out;
  out.rgce.resize(size.tokens + size.extra);
  out.cce = static_cast<uint16_t>(size.tokens);
  full::WriteTokens(program, extern_sheets, definition, out.rgce.data());
  return out;
}

}  // namespace brindle::xls
