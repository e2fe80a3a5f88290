#include <string>
#include <vector>

#include "cli/commands.hpp"

int main(int argc, char** argv) {
  using namespace brindle::cli;
  CLI::App app{"brindle: spreadsheet formulas to BIFF8 FORMULA records and their values"};
  app.set_version_flag("--version", std::string("brindle ") + BRINDLE_VERSION);
  app.require_subcommand(1);

  const std::vector<Command> commands = {
      AddBatchCommand(app),
      AddXlsCommand(app),
      AddCompileCommand(app),
      AddExplainCommand(app),
      AddCalcCommand(app),
      AddDemoCommand(app),
  };

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }
  for (const Command& command : commands)
    if (command.app->parsed()) return command.run();
  return kExitUsage;
}
