// Values: what a host's cell holds, and what CalculateCell returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brindle {

// A date is kept as its serial number, as the workbook stores it.
struct Date {
  double serial;
  bool operator==(const Date&) const = default;
};

// Any other kind of value a host may hand over (an error value, a null, an
// object): it never converts to a number.
struct OtherValue {
  bool operator==(const OtherValue&) const = default;
};

// A cell's value. std::monostate is Empty: the cell has no value.
using CellValue = std::variant<std::monostate, double, int64_t, bool, std::u16string, Date, OtherValue>;

inline bool IsEmpty(const CellValue& v) noexcept { return std::holds_alternative<std::monostate>(v); }

// CalculateCell's result: a double, or Empty (no value).
using CalcResult = std::optional<double>;

}  // namespace brindle
