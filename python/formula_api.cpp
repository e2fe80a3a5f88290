// brindle.compile and brindle.evaluate: one FORMULA record, one value.
#include "formula_api.hpp"

#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "brindle/workbook.hpp"
#include "errors.hpp"
#include "hosts.hpp"
#include "py_text.hpp"
#include "values.hpp"

namespace py = pybind11;

namespace brindle::python {
namespace {

int16_t Field16(long long value, long long low, long long high, const char* what) {
  if (value < low || value > high) {
    throw Error(5, std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
                       std::to_string(high));
  }
  return static_cast<int16_t>(static_cast<uint16_t>(value));  // the low 16 bits, as the record holds them
}

std::vector<std::u16string> SheetNames(py::handle names) {
  std::vector<std::u16string> out;
  if (names.is_none()) return out;
  if (PyUnicode_Check(names.ptr())) throw py::type_error("sheet_names must be a sequence of str, not a str");
  for (py::handle n : names) out.push_back(ToU16(n, "a sheet name"));
  return out;
}

// One defined name: a str, or a mapping with "name" and any of "sheet",
// "function" and "refers_to".
DefinedName DefinedNameOf(py::handle item) {
  DefinedName d;
  if (PyUnicode_Check(item.ptr())) {
    d.name = ToU16(item, "a defined name");
    return d;
  }
  if (!PyMapping_Check(item.ptr())) throw py::type_error("a defined name must be a str or a mapping with a 'name'");
  for (const auto& [key, value] : py::dict(py::reinterpret_borrow<py::object>(item))) {
    const std::string field = py::str(key);
    if (field == "name") {
      d.name = ToU16(value, "a defined name");
    } else if (field == "sheet") {
      if (!value.is_none()) d.sheet = ToU16(value, "a defined name's sheet");
    } else if (field == "function") {
      d.function = value.cast<bool>();
    } else if (field == "refers_to") {
      d.refers_to = ToU16(value, "a defined name's refers_to");
    } else {
      throw py::value_error("a defined name has no field '" + field + "' (name, sheet, function, refers_to)");
    }
  }
  if (d.name.empty()) throw py::value_error("a defined name needs a 'name'");
  return d;
}

// A Formula with the properties every call shares. The thread's sheet-name
// table is replaced by the names given (none when None), so that a call
// never sees an earlier call's names.
struct Setup {
  Formula formula;
  Callbacks callbacks;
  std::vector<std::u16string> sheet_names;
  brindle::Language language;

  Setup(py::handle text, long long row, long long col, const std::string& language_name, py::handle sheets,
        py::handle names, long long this_sheet)
      : language(LanguageOf(language_name)) {
    formula.Language(language);
    formula.formulaString(ToU16(text, "text"));
    formula.row(Field16(row, 0, 65535, "row"));
    formula.Column(Field16(col, 0, 255, "col"));
    formula.ThisSheetNumber(Field16(this_sheet, 0, 32767, "this_sheet"));
    sheet_names = SheetNames(sheets);
    if (!names.is_none()) {
      if (PyUnicode_Check(names.ptr())) throw py::type_error("names must be a sequence of defined names, not a str");
      std::vector<DefinedName> defined;
      for (py::handle item : names) defined.push_back(DefinedNameOf(item));
      formula.Names(std::make_shared<NameTable>(std::move(defined), sheet_names));
    }
  }
  // Under the released GIL, on the thread that computes.
  void UseSheetNames() { formula.SheetNames(std::span<const std::u16string>(sheet_names)); }
};

py::bytes Compile(py::handle text, long long row, long long col, const std::string& language, py::handle sheet_names,
                  py::handle extern_sheet, py::handle names, long long this_sheet, long long style, double result,
                  long long flags, bool display_parentheses) {
  Setup s(text, row, col, language, sheet_names, names, this_sheet);
  s.formula.ExternSheet(ExternSheetFor(extern_sheet, s.callbacks));
  s.formula.CellStyle(Field16(style, 0, 65535, "style"));
  s.formula.Flags(Field16(flags, 0, 65535, "flags"));
  s.formula.result(result);
  s.formula.DisplayParentheses(display_parentheses);
  const std::vector<uint8_t> record = s.callbacks.Run([&] {
    s.UseSheetNames();
    return s.formula.Serialize();
  });
  return py::bytes(reinterpret_cast<const char*>(record.data()), record.size());
}

// A full-language outcome as a Python value.
py::object FromOutcome(const Outcome& outcome) {
  return std::visit(
      [](const auto& v) -> py::object {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::u16string>)
          return FromU16(v);
        else
          return py::cast(v);
      },
      outcome);
}

py::object Evaluate(py::handle text, py::handle cells, long long row, long long col, const std::string& language,
                    py::handle sheet_names, py::handle names, long long this_sheet,
                    std::optional<long long> lookup_limit, py::handle now) {
  Setup s(text, row, col, language, sheet_names, names, this_sheet);
  if (lookup_limit) {
    if (*lookup_limit < 0) throw Error(5, "lookup_limit " + std::to_string(*lookup_limit) + " is negative");
    s.formula.LookupLimit(static_cast<uint64_t>(*lookup_limit));
  }
  if (const std::optional<double> serial = ClockOf(now)) s.formula.Now(serial);
  std::optional<MappingCells> mapping;
  if (!cells.is_none()) mapping.emplace(py::reinterpret_borrow<py::object>(cells), s.callbacks);
  CellCollection* collection = mapping ? &*mapping : nullptr;
  if (s.language == brindle::Language::Full) {
    const Outcome value = s.callbacks.Run([&] {
      s.UseSheetNames();
      return s.formula.Evaluate(collection);
    });
    return FromOutcome(value);
  }
  const CalcResult value = s.callbacks.Run([&] {
    s.UseSheetNames();
    return s.formula.CalculateCell(collection);
  });
  if (!value) return py::none();
  return py::float_(*value);
}

}  // namespace

void RegisterFormula(py::module_& m) {
  using namespace pybind11::literals;
  m.def("compile", &Compile,
        "The whole FORMULA record (bytes) of the formula text for the cell at row, col.\n\n"
        "language is 'spec' (the default language) or 'full'; style is the XF index, result the cached\n"
        "value (stored bit for bit), flags the option flags; sheet_names replace the thread's sheet-name\n"
        "table for this call; extern_sheet (an ExternSheetTable, an object with xti_index(first, last),\n"
        "or a callable) answers sheet-qualified references; names lists the defined names a full-language\n"
        "formula may use, in the order of their NAME records. Raises BrindleError.",
        "text"_a, "row"_a = 0, "col"_a = 0, "language"_a = "spec", "sheet_names"_a = py::none(),
        "extern_sheet"_a = py::none(), py::kw_only(), "names"_a = py::none(), "this_sheet"_a = 0, "style"_a = 0,
        "result"_a = 0.0, "flags"_a = 0, "display_parentheses"_a = false);
  m.def("evaluate", &Evaluate,
        "The value of the formula text: in the default language a float or None (Empty); in the full\n"
        "language a float, str, bool, ErrorValue or NotComputed.\n\n"
        "cells maps cell keys (\"000!A1\": sheet number, '!', cell name) to values and is asked\n"
        "for each key with its letters in upper case; KeyError or IndexError means no cell, any\n"
        "other exception ends the call. this_sheet is the formula's own sheet number; lookup_limit\n"
        "bounds the cell lookups (error 9 past it); now is the date and time TODAY and NOW read.\n"
        "Raises BrindleError.",
        "text"_a, "cells"_a = py::none(), "row"_a = 0, "col"_a = 0, "language"_a = "spec", "sheet_names"_a = py::none(),
        py::kw_only(), "names"_a = py::none(), "this_sheet"_a = 0, "lookup_limit"_a = py::none(), "now"_a = py::none());
}

}  // namespace brindle::python
