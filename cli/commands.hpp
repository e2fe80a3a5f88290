// The subcommands of the brindle command. Each lives in its own file: its
// Add function registers it on the application and returns how to run it.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace brindle::cli {

// Exit status of the command: 0 success, 1 a formula or input error stopped
// the job, 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  CLI::App* app;              // the subcommand, as added to the application
  std::function<int()> run;   // runs it once parsed; returns the exit status
};

Command AddBatchCommand(CLI::App& app);
Command AddXlsCommand(CLI::App& app);
Command AddCompileCommand(CLI::App& app);
Command AddExplainCommand(CLI::App& app);
Command AddCalcCommand(CLI::App& app);
Command AddDemoCommand(CLI::App& app);

}  // namespace brindle::cli
