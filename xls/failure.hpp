// The failure of a workbook job: a message naming the file, the cell, the
// formula and the error, ready to print.
#pragma once

#include <stdexcept>
#include <string>

namespace brindle::xls {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brindle::xls
