#include "cli/clock_option.hpp"

#include "brindle/error.hpp"
#include "brindle/text.hpp"
#include "full/eval/convert.hpp"
#include "xls/failure.hpp"

namespace brindle::cli {

std::optional<double> ParseClock(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::u16string utf16;
  try {
    utf16 = ToUtf16(text);
  } catch (const Error&) {
    throw xls::Failure("--now: not valid UTF-8");
  }
  // A date without a year is read in 2000, not in the year of the system's
  // clock, so that the same text gives the same clock on any day.
  const std::optional<double> serial = full::ParseNumber(utf16, 2000);
  if (!serial) throw xls::Failure("--now " + text + ": not a date serial or a date and time");
  return serial;
}

}  // namespace brindle::cli
