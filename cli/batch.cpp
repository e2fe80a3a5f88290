#include "cli/commands.hpp"

namespace brindle::cli {

Command AddBatchCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand("batch", "Compile formulas given as JSON lines on standard input");
  return {cmd, [] { return kExitOk; }};
}

}  // namespace brindle::cli
