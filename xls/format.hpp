// Text for people: bytes in hex, numbers in their shortest exact form.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "xls/evaluation.hpp"

namespace brindle::xls {

// "06 00 1F 00".
std::string Hex(std::span<const uint8_t> bytes);
// The shortest text that reads back as the same double: "0.1", "42", "1e+21".
std::string Shortest(double v);
// A formula's value: the number, "Empty", or the error.
std::string ValueText(const FormulaValue& value);

}  // namespace brindle::xls
