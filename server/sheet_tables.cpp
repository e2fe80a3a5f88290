#include "server/sheet_tables.hpp"

#include <windows.h>

#include <atomic>
#include <new>

#include "formula/sheet_table.hpp"

namespace brindle::com {
namespace {

// One thread's table, linked into the list of all tables so that the DLL
// can free them when it is unloaded while threads are still running.
struct Slot {
  SheetNameTable table;
  Slot* prev = nullptr;
  Slot* next = nullptr;
  bool held = false;  // the table holds names
};

DWORD g_tls = TLS_OUT_OF_INDEXES;
SRWLOCK g_lock = SRWLOCK_INIT;
Slot* g_slots = nullptr;
std::atomic<long> g_held{0};

// What a thread without a table of its own reads: never written, because
// writers get a slot first (EnsureThreadSheetTable).
SheetNameTable g_unset;

SheetNameTable& ThreadTable() {
  auto* slot = static_cast<Slot*>(TlsGetValue(g_tls));
  return slot ? slot->table : g_unset;
}

void Unlink(Slot* slot) noexcept {
  if (slot->prev) slot->prev->next = slot->next;
  else g_slots = slot->next;
  if (slot->next) slot->next->prev = slot->prev;
  if (slot->held) g_held.fetch_sub(1);
}

}  // namespace

bool AttachSheetTables() noexcept {
  g_tls = TlsAlloc();
  if (g_tls == TLS_OUT_OF_INDEXES) return false;
  SetSheetTableAccessor(&ThreadTable);
  return true;
}

void DetachThreadSheetTable() noexcept {
  auto* slot = static_cast<Slot*>(TlsGetValue(g_tls));
  if (slot == nullptr) return;
  TlsSetValue(g_tls, nullptr);
  AcquireSRWLockExclusive(&g_lock);
  Unlink(slot);
  ReleaseSRWLockExclusive(&g_lock);
  delete slot;
}

void DetachSheetTables() noexcept {
  SetSheetTableAccessor(nullptr);
  AcquireSRWLockExclusive(&g_lock);
  while (g_slots) {
    Slot* slot = g_slots;
    Unlink(slot);
    delete slot;
  }
  ReleaseSRWLockExclusive(&g_lock);
  TlsFree(g_tls);
  g_tls = TLS_OUT_OF_INDEXES;
}

void EnsureThreadSheetTable() {
  if (TlsGetValue(g_tls) != nullptr) return;
  auto* slot = new Slot;
  if (!TlsSetValue(g_tls, slot)) {
    delete slot;
    throw std::bad_alloc();
  }
  AcquireSRWLockExclusive(&g_lock);
  slot->next = g_slots;
  if (g_slots) g_slots->prev = slot;
  g_slots = slot;
  ReleaseSRWLockExclusive(&g_lock);
}

void NoteThreadSheetTable() noexcept {
  auto* slot = static_cast<Slot*>(TlsGetValue(g_tls));
  if (slot == nullptr) return;
  const bool held = !slot->table.names.empty();
  if (held == slot->held) return;
  slot->held = held;
  g_held.fetch_add(held ? 1 : -1);
}

bool AnySheetTableHeld() noexcept { return g_held.load() != 0; }

}  // namespace brindle::com
