#include <iostream>

#include "cli/command_support.hpp"

namespace brindle::cli {

Command AddExplainCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand(
      "explain", "Show a formula's token list, RPN list and each BIFF8 token with its bytes and meaning");
  auto setup = std::make_shared<xls::FormulaSetup>();
  auto formula = std::make_shared<std::string>();
  cmd->add_option("FORMULA", *formula, "the formula text, e.g. =SUM(A1:A3)*2")->required();
  AddFormulaOptions(cmd, *setup);
  return {cmd, [setup, formula] {
            return RunJob("explain", [&] {
              xls::PreparedFormula p = xls::Prepare(*setup, *formula);
              xls::Explain(std::cout, p, *formula, Warner("explain"));
              return kExitOk;
            });
          }};
}

}  // namespace brindle::cli
