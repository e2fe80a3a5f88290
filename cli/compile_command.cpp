#include <iostream>

#include "cli/command_support.hpp"
#include "xls/format.hpp"

namespace brindle::cli {

Command AddCompileCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("compile", "Print the FORMULA record of a formula in hex");
  auto setup = std::make_shared<xls::FormulaSetup>();
  auto formula = std::make_shared<std::string>();
  cmd->add_option("FORMULA", *formula, "the formula text, e.g. =SUM(A1:A3)*2")->required();
  AddFormulaOptions(cmd, *setup);
  cmd->footer("Without --extern-sheet, sheet spans get XTI indices in order of first use, printed after the record.");
  return {cmd, [setup, formula] {
            return RunJob("compile", [&] {
              xls::PreparedFormula p = xls::Prepare(*setup, *formula);
              const std::vector<uint8_t> record = p.formula.Serialize();
              std::cout << xls::Hex(record) << '\n';
              if (p.table) std::cout << xls::ExternSheetListing(*p.table);
              return kExitOk;
            });
          }};
}

}  // namespace brindle::cli
