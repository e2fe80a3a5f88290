// One line of `brindle batch`: a JSON object naming a formula cell and its
// context in, one JSON object with the record, the value and the calls the
// library made on the host's objects out.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace brindle::cli {

class BatchLine {
 public:
  BatchLine();
  ~BatchLine();
  BatchLine(const BatchLine&) = delete;
  BatchLine& operator=(const BatchLine&) = delete;

  // Processes the `length` bytes at `text` (no line break) and appends one
  // output line, ending in "\n", to `out`; a blank line appends nothing.
  // The line is parsed in place: text[length] must be writable, and the
  // bytes are changed.
  void Process(char* text, size_t length, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindle::cli
