/*
 * Routes both lookup and replacement of a thread's sheet names through one process-wide accessor.
 */
#include "formula/sheet_table.hpp"

#include <atomic>

namespace brindle {
namespace {

SheetNameTable& ThreadLocalTable() {
  thread_local SheetNameTable table;
  return table;
}

std::atomic<SheetTableAccessor> g_accessor{&ThreadLocalTable};

}  // namespace

SheetNameTable& ThreadSheetTable() { return g_accessor.load(std::memory_order_relaxed)(); }

void SetThreadSheetTable(int32_t lower_bound, std::vector<std::u16string> names) {
  SheetNameTable& table = ThreadSheetTable();
  // The swap cannot throw; the old names are freed with the parameter.
  table.names.swap(names);
  table.lower_bound = lower_bound;
  table.assigned = true;
}

void SetSheetTableAccessor(SheetTableAccessor accessor) noexcept {
  // Null restores the default, so ThreadSheetTable can call the pointer untested.
  g_accessor.store(accessor ? accessor : &ThreadLocalTable, std::memory_order_relaxed);
}

}  // namespace brindle
