// The sheet-name table: one per thread, shared by every Formula of the
// thread, replaced by SheetNames and searched by SheetIndex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

struct SheetNameTable {
  bool assigned = false;   // false until SheetNames is called on the thread
  int32_t lower_bound = 0; // sheet number of names[0]
  std::vector<std::u16string> names;

  int64_t upper_bound() const noexcept { return int64_t{lower_bound} + static_cast<int64_t>(names.size()) - 1; }
};

// The calling thread's table.
SheetNameTable& ThreadSheetTable();

// Replaces the calling thread's table. Builds the copy first, so a failure
// leaves the old table in place.
void SetThreadSheetTable(int32_t lower_bound, std::vector<std::u16string> names);

// Where the tables live. By default a thread_local; a module that must free
// them itself (a DLL freed at thread detach) installs its own accessor.
using SheetTableAccessor = SheetNameTable& (*)();
void SetSheetTableAccessor(SheetTableAccessor accessor) noexcept;

}  // namespace brindle
