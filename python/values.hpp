// Python values as the library's values: cell values for the hosts, date
// serial numbers, and brindle.ErrorValue.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

#include "brindle/formula.hpp"
#include "brindle/value.hpp"
#include "brindle/workbook.hpp"

namespace brindle::python {

// A formula language by its Python name, "spec" or "full" (ValueError for
// another), and back.
brindle::Language LanguageOf(const std::string& name);
const char* LanguageName(brindle::Language language) noexcept;

// Registers ErrorValue (brindle::ErrorValue) and readies the datetime API.
void RegisterValues(pybind11::module_& m);

// Under the GIL. int, float, bool, str, None (Empty), date, datetime and
// time (their serial number; BrindleError 5 for a date before 1900),
// ErrorValue; anything else is a value that never converts to a number.
CellValue ToCellValue(pybind11::handle value);

// The date and time of a datetime.date or datetime.datetime (the fields as
// written; a time zone is not looked at), or nothing for another object.
std::optional<DateTime> DateTimeOf(pybind11::handle value);
// The fraction of a day of a datetime.time, or nothing for another object.
std::optional<double> TimeOfDay(pybind11::handle value);
// The clock of TODAY and NOW as a serial: a datetime or a date (BrindleError
// 5 before 1900), an int or a float as it is; nothing for None; TypeError
// for anything else.
std::optional<double> ClockOf(pybind11::handle now);

}  // namespace brindle::python
