// What the workbook subcommands share: running a job with its failures
// reported, and the options that set a formula's properties.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

#include "brindle/error.hpp"
#include "cli/commands.hpp"
#include "xls/compile.hpp"
#include "xls/failure.hpp"
#include "xls/formula_setup.hpp"

namespace brindle::cli {

// Runs a job; a formula or input failure is reported on standard error as
// "brindle NAME: ..." and gives exit status 1.
inline int RunJob(const std::string& name, const std::function<int()>& job) {
  try {
    return job();
  } catch (const xls::Failure& e) {
    std::cerr << "brindle " << name << ": " << e.what() << '\n';
  } catch (const Error& e) {
    std::cerr << "brindle " << name << ": " << xls::ErrorText(e) << '\n';
  } catch (const std::exception& e) {
    std::cerr << "brindle " << name << ": " << e.what() << '\n';
  }
  return kExitFailure;
}

inline xls::Reporter Warner(const std::string& name) {
  return [name](const std::string& message) { std::cerr << "brindle " << name << ": warning: " << message << '\n'; };
}

// --language spec|full, in any case. The names are checked as texts and
// then mapped, so that help and errors show them (a map to the enumerators
// would show the enumerators, raw bytes).
inline CLI::Option* AddLanguageOption(CLI::App* cmd, Language& language) {
  return cmd
      ->add_option_function<std::string>(
          "--language",
          [&language](const std::string& name) {
            language = name.size() == 4 && (name[0] | 0x20) == 'f' ? Language::Full : Language::Spec;
          },
          "the formula language: spec (the default) or full")
      ->check(CLI::IsMember({"spec", "full"}, CLI::ignore_case).description(""))
      ->type_name("spec|full");
}

// The default of --max-lookups: far beyond any real workbook's formula.
inline constexpr uint64_t kDefaultMaxLookups = 100'000'000;

// --max-lookups: the cell lookups one evaluation may make.
inline void AddMaxLookups(CLI::App* cmd, uint64_t& max_lookups) {
  cmd->add_option("--max-lookups", max_lookups,
                  "the most cell lookups one formula's evaluation may make (default 100 million); the lookup past "
                  "it ends the evaluation with error 9, \"lookup limit reached\"");
}

// --row, --column, --cell-style, --flags, --result, --this-sheet,
// --sheet-names, --extern-sheet, --display-parens and --language.
inline void AddFormulaOptions(CLI::App* cmd, xls::FormulaSetup& s) {
  const auto bits16 = CLI::Range(-32768, 65535);
  cmd->add_option("--row", s.row, "0-based row of the cell (rw)")->check(bits16);
  cmd->add_option("--column", s.column, "0-based column of the cell (col)")->check(bits16);
  cmd->add_option("--cell-style", s.cell_style, "XF index of the cell (ixfe)")->check(bits16);
  cmd->add_option("--flags", s.flags, "option flags (grbit)")->check(bits16);
  cmd->add_option("--result", s.result, "cached result (num)");
  cmd->add_option("--this-sheet", s.this_sheet, "number or name of the formula's sheet");
  cmd->add_option("--sheet-names", s.sheet_names, "the workbook's sheet names, in order")->delimiter(',')->allow_extra_args(false);
  cmd->add_option("--extern-sheet", s.extern_sheets,
                  "answer XtiIndex for a span: FIRST:LAST=N or NAME=N (repeatable); without it, indices are "
                  "handed out in order of first use over --sheet-names")
      ->allow_extra_args(false);
  cmd->add_flag("--display-parens", s.display_parens, "write ptgParen tokens so programs show what is computed");
  AddLanguageOption(cmd, s.language);
}

}  // namespace brindle::cli
