#include <iomanip>
#include <iostream>

#include "brindle/text.hpp"
#include "cli/command_support.hpp"
#include "xls/compound_file.hpp"
#include "xls/demo.hpp"
#include "xls/format.hpp"
#include "xls/workbook.hpp"

namespace brindle::cli {

Command AddDemoCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand(
      "demo", "Write demo.xls from a built-in workbook of several sheets and show each formula's record and value");
  auto output = std::make_shared<std::string>("demo.xls");
  cmd->add_option("-o,--output", *output, "the workbook to write")->capture_default_str();
  return {cmd, [output] {
            return RunJob("demo", [&] {
              xls::Workbook book(xls::DemoSheets());
              book.Compile(Warner("demo"));
              for (const xls::CompiledFormula& f : book.formulas()) {
                const std::string place =
                    ToUtf8(book.sheets()[f.sheet].name) + "!" + ToUtf8(xls::A1Name(f.input->row, f.input->column));
                std::cout << std::left << std::setw(12) << place << std::setw(28) << ToUtf8(f.input->text) << "= "
                          << xls::ValueText(f.cell->value()) << "\n    " << xls::Hex(f.record) << '\n';
              }
              xls::WriteFileAtomically(*output, xls::CompoundFile(book.Stream()));
              std::cout << "wrote " << *output << ": " << book.sheets().size() << " sheets, " << book.formulas().size()
                        << " formulas\n";
              return kExitOk;
            });
          }};
}

}  // namespace brindle::cli
