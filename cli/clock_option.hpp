// The --now option of `brindle xls` and `brindle calc`: the clock that TODAY
// and NOW read, given as text.
#pragma once

#include <optional>
#include <string>

namespace brindle::cli {

// A serial ("45306.75") or a date and time ("2024-01-15 18:00", "1/15/2024
// 6 PM"), read as VALUE reads a text; empty: none (the system's clock).
// Anything else is an xls::Failure that names the option.
std::optional<double> ParseClock(const std::string& text);

}  // namespace brindle::cli
