#include <iostream>

#include "brindle/host_objects.hpp"
#include "brindle/text.hpp"
#include "cli/clock_option.hpp"
#include "cli/command_support.hpp"
#include "core/numeric.hpp"
#include "brindle/workbook.hpp"
#include "xls/book.hpp"
#include "xls/csv.hpp"
#include "xls/csv_import.hpp"
#include "xls/compile.hpp"
#include "xls/format.hpp"
#include "xls/full_book.hpp"

namespace brindle::cli {
namespace {

struct CalcOptions {
  std::string formula;
  std::vector<std::string> inputs;
  std::vector<std::string> sheet_name_overrides;
  std::string this_sheet;
  std::string cells;
  std::vector<std::string> sheet_names;
  Language language = Language::Spec;
  std::string now;
  uint64_t max_lookups = kDefaultMaxLookups;
};

std::u16string Utf16(const std::string& text, const std::string& what) {
  try {
    return ToUtf16(text);
  } catch (const Error&) {
    throw xls::Failure(what + ": not valid UTF-8");
  }
}

// key,value rows: an empty value is Empty, a numeric one a number, any other
// a text; for the full language TRUE, FALSE and the error literals are
// Booleans and error values.
void LoadCells(const std::string& path, CellTable& table, bool typed) {
  std::u16string key;
  CellValue value;
  uint32_t current = UINT32_MAX;
  const auto add = [&] {
    if (current == UINT32_MAX || key.empty()) return;
    if (!table.Add(key, value))
      throw xls::Failure(path + ": line " + std::to_string(current + 1) + ": the key " + ToUtf8(key) + " comes twice");
  };
  xls::ParseCsv(xls::ReadFile(path), path, [&](uint32_t record, uint32_t field, std::string_view text) {
    if (record != current) {
      add();
      current = record;
      key.clear();
      value = std::monostate{};
    }
    const std::string where = path + ": line " + std::to_string(record + 1);
    const std::u16string t = Utf16(std::string(text), where);
    if (field == 0) {
      key = t;
    } else if (field == 1) {
      if (t.empty()) value = std::monostate{};
      else if (IsNumeric(t)) value = NumericToDouble(t);
      else if (typed && (t == u"TRUE" || t == u"FALSE")) value = t == u"TRUE";
      else if (const auto code = typed ? ParseErrorLiteral(t) : std::nullopt; code && t == ErrorLiteral(*code)) value = ErrorValue{*code};
      else value = t;
    } else {
      throw xls::Failure(where + ": expected key,value");
    }
  });
  add();
}

// The full language's value printed: a number in its shortest exact form, a
// text as it is, TRUE or FALSE, an error literal.
int PrintOutcome(const Outcome& outcome) {
  switch (outcome.index()) {
    case 0: std::cout << xls::Shortest(std::get<double>(outcome)) << '\n'; break;
    case 1: std::cout << (std::get<bool>(outcome) ? "TRUE" : "FALSE") << '\n'; break;
    case 2: std::cout << ToUtf8(std::get<std::u16string>(outcome)) << '\n'; break;
    case 3: std::cout << ToUtf8(ErrorLiteral(std::get<ErrorValue>(outcome).code)) << '\n'; break;
    default:
      throw xls::Failure("the formula calls " + ToUtf8(std::get<NotComputed>(outcome).function) +
                         ", which Brindle does not compute");
  }
  return kExitOk;
}

int Calculate(const CalcOptions& o) {
  const bool full = o.language == Language::Full;
  if (!full && !o.now.empty()) throw xls::Failure("--now: only the full language reads a clock");
  xls::FormulaValue value;
  if (!o.inputs.empty()) {
    Workbook workbook;
    workbook.book().options.lookup_limit = o.max_lookups;
    std::vector<std::u16string> names;
    try {
      for (size_t i = 0; i < o.inputs.size(); ++i) {
        std::u16string name = i < o.sheet_name_overrides.size() ? Utf16(o.sheet_name_overrides[i], "--sheet-name")
                                                                : xls::SheetNameOfPath(o.inputs[i]);
        Worksheet* sheet = nullptr;
        try {
          sheet = &workbook.AddSheet(std::u16string_view(name));
        } catch (const Error& e) {
          throw xls::Failure(o.inputs[i] + ": " + e.what());
        }
        workbook.book().sheets().back().set_source(o.inputs[i]);
        xls::ImportCsv(workbook, *sheet, o.inputs[i], {});
        names.push_back(std::move(name));
      }
    } catch (const Error& e) {
      throw xls::Failure(e.what());
    }
    const int16_t sheet = xls::SheetNumberOf(o.this_sheet, names);
    if (sheet < 0 || static_cast<size_t>(sheet) >= names.size())
      throw xls::Failure("--this-sheet " + o.this_sheet + ": the workbook has no such sheet");
    if (full) {
      const xls::ThreadSheetNames thread_names(names);
      std::unique_ptr<xls::FullBook> book;
      try {
        book = xls::PrepareFullBook(workbook.book());
      } catch (const Error& e) {
        throw xls::Failure(e.what());
      }
      book->calculation->Now(ParseClock(o.now));
      try {
        book->calculation->Run();
      } catch (const Error& e) {
        throw xls::Failure(e.what());  // a cycle, or the lookup limit, named
      }
      return PrintOutcome(book->calculation->Evaluate(sheet, 0, 0, Utf16(o.formula, "formula")));
    }
    value = workbook.book().Evaluate(Utf16(o.formula, "formula"), static_cast<uint16_t>(sheet));
  } else {
    std::vector<std::u16string> names;
    for (const std::string& n : o.sheet_names) names.push_back(Utf16(n, "--sheet-names"));
    CellTable table;
    if (!o.cells.empty()) LoadCells(o.cells, table, full);
    Formula formula;
    formula.formulaString(Utf16(o.formula, "formula"));
    formula.ThisSheetNumber(xls::SheetNumberOf(o.this_sheet, names));
    formula.LookupLimit(o.max_lookups);
    if (!o.sheet_names.empty()) formula.SheetNames(std::span<const std::u16string>(names));
    if (full) {
      formula.Now(ParseClock(o.now));
      return PrintOutcome(formula.Evaluate(&table));
    }
    try {
      const CalcResult r = formula.CalculateCell(&table);
      if (r) value = *r;
    } catch (const Error& e) {
      value = e;
    }
  }
  if (const Error* e = std::get_if<Error>(&value)) throw *e;
  std::cout << xls::ValueText(value) << '\n';
  return kExitOk;
}

}  // namespace

Command AddCalcCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("calc", "Compute a formula's value over CSV sheets or a list of cells");
  auto o = std::make_shared<CalcOptions>();
  cmd->add_option("FORMULA", o->formula, "the formula text, e.g. =SUM(A1:A3)*2")->required();
  CLI::Option* inputs = cmd->add_option("SHEET.csv", o->inputs, "CSV sheets of the workbook, read as `brindle xls` reads them");
  cmd->add_option("--sheet-name", o->sheet_name_overrides, "name of the next sheet instead of its file's stem (repeatable)")
      ->allow_extra_args(false)
      ->needs(inputs);
  cmd->add_option("--this-sheet", o->this_sheet, "name (or number) of the formula's sheet; default the first");
  cmd->add_option("--cells", o->cells, "a CSV of key,value rows under cell keys such as 000!A1 or 001!B3")
      ->excludes(inputs);
  cmd->add_option("--sheet-names", o->sheet_names, "the sheet names for --cells, in order")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->excludes(inputs);
  AddLanguageOption(cmd, o->language);
  cmd->add_option("--now", o->now, "the date and time TODAY and NOW read (full language): a serial or \"2024-01-15 18:00\"");
  AddMaxLookups(cmd, o->max_lookups);
  cmd->footer(
      "Prints the value: a number in its shortest exact form, or Empty; in the full language also a text, TRUE or "
      "FALSE, or an error value such as #DIV/0!. Exit status: 0 a value, 1 an error (or a function Brindle does not "
      "compute), 2 bad usage.");
  return {cmd, [o] { return RunJob("calc", [&] { return Calculate(*o); }); }};
}

}  // namespace brindle::cli
