#include <unistd.h>

#include <iostream>

#include "brindle/text.hpp"
#include "cli/command_support.hpp"
#include "xls/compound_file.hpp"
#include "xls/csv.hpp"
#include "xls/workbook.hpp"

namespace brindle::cli {
namespace {

struct XlsOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> sheet_names;
  std::string output;
  bool no_display_parens = false;
  bool keep_going = false;
};

// Progress for large inputs, on a terminal only.
xls::Progress TerminalProgress() {
  if (isatty(STDERR_FILENO) == 0) return {};
  return [](const char* phase, size_t done, size_t total) {
    std::cerr << "\rbrindle xls: " << phase << ' ' << done << " of " << total << " formulas\033[K" << std::flush;
  };
}

int Convert(const XlsOptions& o) {
  std::vector<xls::InputSheet> sheets;
  for (size_t i = 0; i < o.inputs.size(); ++i) {
    std::u16string name = i < o.sheet_names.size() ? ToUtf16Lenient(o.sheet_names[i]) : xls::SheetNameOfPath(o.inputs[i]);
    sheets.push_back(xls::ReadCsvSheet(o.inputs[i], std::move(name)));
  }
  xls::Workbook book(std::move(sheets), {.display_parens = !o.no_display_parens, .keep_going = o.keep_going});
  const xls::Progress progress = TerminalProgress();
  book.Compile(Warner("xls"), progress);
  if (progress) std::cerr << "\r\033[K" << std::flush;
  xls::WriteFileAtomically(o.output, xls::CompoundFile(book.Stream()));
  size_t cells = 0;
  for (const xls::InputSheet& s : book.sheets()) cells += s.cells.size();
  const size_t n = book.sheets().size();
  std::cout << "wrote " << o.output << ": " << n << (n == 1 ? " sheet, " : " sheets, ") << cells << " cells, "
            << book.formulas().size() << " formulas\n";
  return kExitOk;
}

}  // namespace

Command AddXlsCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("xls", "Write a BIFF8 workbook (.xls) from CSV sheets");
  auto o = std::make_shared<XlsOptions>();
  cmd->add_option("SHEET.csv", o->inputs, "one CSV file (RFC 4180, UTF-8) per sheet, in order")->required();
  cmd->add_option("-o,--output", o->output, "the workbook to write")->required();
  cmd->add_option("--sheet-name", o->sheet_names,
                  "name of the next sheet in order instead of its file's stem (repeatable)")
      ->allow_extra_args(false);
  cmd->add_flag("--no-display-parens", o->no_display_parens, "write no ptgParen tokens");
  cmd->add_flag("--keep-going", o->keep_going, "write a malformed formula as text and report it, instead of failing");
  cmd->footer(
      "A field starting with \"=\" is a formula, a number is a number, other text is text, an empty field no cell.\n"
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
