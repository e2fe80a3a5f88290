#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "brindle/text.hpp"
#include "brindle/workbook.hpp"
#include "cli/clock_option.hpp"
#include "cli/command_support.hpp"
#include "core/case.hpp"
#include "core/raise.hpp"
#include "xls/book.hpp"
#include "xls/compile.hpp"
#include "xls/compound_file.hpp"
#include "xls/csv.hpp"
#include "xls/csv_import.hpp"

namespace brindle::cli {
namespace {

struct XlsOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> sheet_names;
  std::string output;
  std::string delimiter, text_only, encoding;
  bool decimal_comma = false, no_types = false, header = false, force = false;
  bool no_display_parens = false;
  bool keep_going = false;
  Language language = Language::Full;
  std::string now;
  std::vector<std::string> names;  // NAME=DEFINITION or SHEET!NAME=DEFINITION
};

// Progress for large inputs, on a terminal only.
xls::Progress TerminalProgress() {
  if (isatty(STDERR_FILENO) == 0) return {};
  return [](const char* phase, size_t done, size_t total) {
    std::cerr << "\rbrindle xls: " << phase << ' ' << done << " of " << total << " formulas\033[K" << std::flush;
  };
}

char DelimiterOf(const std::string& option) {
  if (option == "," || option == ";" || option == "|" || option == "\t") return option[0];
  if (option == "tab" || option == "\\t") return '\t';
  throw xls::Failure("--delimiter " + option + ": expected , ; | or tab");
}

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = s[s.size() - suffix.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != suffix[i]) return false;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

void CheckOutput(const XlsOptions& o) {
  if (o.output == "-") {
    if (isatty(STDOUT_FILENO) != 0) throw xls::Failure("-o -: standard output is a terminal; redirect it to a file or a pipe");
    return;
  }
  if (EndsWithNoCase(o.output, ".xlsx") && !o.force)
    throw xls::Failure(o.output + ": the file would be a BIFF8 workbook (.xls), not .xlsx; name it .xls, or give --force");
  size_t stdin_inputs = 0;
  for (const std::string& input : o.inputs) {
    stdin_inputs += input == "-";
    if (input != "-" && SameFile(input, o.output))
      throw xls::Failure(o.output + ": the output is the input " + input + "; name another output");
  }
  if (stdin_inputs > 1) throw xls::Failure("standard input (-) can be read once only");
}

// --name NAME=DEFINITION for the workbook, --name SHEET!NAME=DEFINITION for
// a sheet (the sheet's name may be quoted: 'My Sheet'!NAME=...).
void DefineNames(Workbook& workbook, const std::vector<std::string>& names) {
  for (const std::string& option : names) {
    const size_t eq = option.find('=');
    if (eq == std::string::npos || eq == 0) throw xls::Failure("--name " + option + ": expected NAME=DEFINITION");
    std::string name = option.substr(0, eq);
    const std::string definition = option.substr(eq);
    const size_t bang = name.rfind('!');
    if (bang == std::string::npos) {
      workbook.DefineName(name, definition);
      continue;
    }
    std::string sheet = name.substr(0, bang);
    name.erase(0, bang + 1);
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
      sheet = sheet.substr(1, sheet.size() - 2);
      for (size_t at = sheet.find("''"); at != std::string::npos; at = sheet.find("''", at + 1)) sheet.erase(at, 1);
    }
    bool found = false;
    for (size_t s = 0; s < workbook.sheet_count() && !found; ++s)
      if (EqualNoCase(ToUtf16Lenient(workbook.sheet(s).name()), ToUtf16Lenient(sheet))) {
        workbook.sheet(s).DefineName(name, definition);
        found = true;
      }
    if (!found) throw xls::Failure("--name " + option + ": the workbook has no sheet named " + sheet);
  }
}

int Convert(const XlsOptions& o) {
  CheckOutput(o);
  xls::CsvOptions csv;
  if (!o.delimiter.empty()) csv.delimiter = DelimiterOf(o.delimiter);
  csv.decimal_comma = o.decimal_comma;
  csv.no_types = o.no_types;
  csv.header = o.header;
  csv.encoding = o.encoding;
  if (!o.text_only.empty()) csv.text_only = xls::ParseColumns(o.text_only);

  Workbook workbook;
  xls::Book& book = workbook.book();
  workbook.DisplayParentheses(!o.no_display_parens);
  workbook.FormulaLanguage(o.language);
  book.options.keep_going = o.keep_going;
  book.warn = Warner("xls");
  book.progress = TerminalProgress();
  if (const std::optional<double> now = ParseClock(o.now)) {
    try {
      workbook.Now(now);
    } catch (const Error& e) {
      throw xls::Failure("--now " + o.now + ": " + e.what());
    }
  }
  size_t cells = 0;
  size_t formulas = 0;  // written as FORMULA records; not those written as text
  try {
    for (size_t i = 0; i < o.inputs.size(); ++i) {
      const std::string& input = o.inputs[i];
      std::u16string name = i < o.sheet_names.size() ? ToUtf16Lenient(o.sheet_names[i])
                            : input == "-"            ? u"Sheet" + ToUtf16(std::to_string(i + 1))
                                                      : xls::SheetNameOfPath(input);
      const std::string source = input == "-" ? "standard input" : input;
      Worksheet* sheet = nullptr;
      try {
        sheet = &workbook.AddSheet(std::u16string_view(name));
      } catch (const Error& e) {
        throw xls::Failure(source + ": " + e.what());
      }
      book.sheets().back().set_source(source);
      cells += xls::ImportCsv(workbook, *sheet, input, csv);
    }
    DefineNames(workbook, o.names);
    if (o.output == "-") {
      workbook.Save(std::cout);
    } else {  // as Save does, keeping the count of formulas compiled
      OutOfMemoryAsError([&] {
        const auto compiled = book.Compile();
        xls::WriteCompoundFile(o.output, [&](xls::ByteSink& sink) { book.WriteStream(*compiled, sink); });
        formulas = compiled->formula_count;
      });
    }
  } catch (const Error& e) {
    throw xls::Failure(e.what());
  }
  if (book.progress) std::cerr << "\r\033[K" << std::flush;
  if (o.output != "-") {
    const size_t n = book.sheets().size();
    std::cout << "wrote " << o.output << ": " << n << (n == 1 ? " sheet, " : " sheets, ") << cells
              << (cells == 1 ? " cell, " : " cells, ") << formulas << (formulas == 1 ? " formula\n" : " formulas\n");
  }
  return kExitOk;
}

}  // namespace

Command AddXlsCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("xls", "Write a BIFF8 workbook (.xls) from CSV sheets");
  auto o = std::make_shared<XlsOptions>();
  cmd->add_option("SHEET.csv", o->inputs, "one CSV file (RFC 4180) per sheet, in order; - reads standard input")
      ->required();
  cmd->add_option("-o,--output", o->output, "the workbook to write; - writes it to standard output")->required();
  cmd->add_option("--sheet-name", o->sheet_names,
                  "name of the next sheet in order instead of its file's stem (repeatable)")
      ->allow_extra_args(false);
  cmd->add_option("--delimiter", o->delimiter, "the field separator: , ; | or tab (default: detected from the first lines)");
  cmd->add_flag("--decimal-comma", o->decimal_comma, "read 1,5 as one and a half (and 1.5 as text)");
  cmd->add_option("--text-only", o->text_only, "columns whose fields stay texts as written, e.g. A,C:E");
  cmd->add_flag("--no-types", o->no_types, "every field a text as written: no numbers, dates or formulas");
  cmd->add_flag("--header", o->header, "make the first row bold and keep it in view");
  cmd->add_option("--encoding", o->encoding, "the encoding of the CSV files, e.g. cp1252 (default UTF-8)");
  cmd->add_flag("--force", o->force, "write even when the output name ends in .xlsx");
  AddLanguageOption(cmd, o->language)->description("the formula language: full (the default) or spec");
  cmd->add_option("--name", o->names,
                  "a defined name for the formulas: NAME=DEFINITION, or SHEET!NAME=DEFINITION for a sheet's own "
                  "(repeatable), e.g. --name Rate=0.19 --name \"Total=Data!$B$2:$B$9\"")
      ->allow_extra_args(false);
  cmd->add_option("--now", o->now, "the clock of TODAY and NOW: a serial or a date and time (default: the system's)");
  cmd->add_flag("--no-display-parens", o->no_display_parens, "write no ptgParen tokens (default language)");
  cmd->add_flag("--keep-going", o->keep_going, "write a malformed formula as text and report it, instead of failing");
  cmd->footer(
      "Fields: =... a formula; 12, -3.5, 1e3 numbers (but 00123 and numbers of more than 15 digits stay text);\n"
      "12% a percentage; 2026-12-25 and 2026-12-25 14:30 dates; TRUE, FALSE and #N/A-style errors; others text.\n"
      "An empty field is no cell. Columns are made as wide as their content.\n"
      "Exit status: 0 written (cached error results included), 1 a formula or input error, 2 bad usage.");
  return {cmd, [o] {
            if (o->sheet_names.size() > o->inputs.size()) {
              std::cerr << "brindle xls: more --sheet-name options than CSV files\n";
              return kExitUsage;
            }
            return RunJob("xls", [&] { return Convert(*o); });
          }};
}

}  // namespace brindle::cli
