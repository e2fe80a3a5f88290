// The per-thread sheet-name tables of the DLL, kept in a TLS slot so that
// each thread's table is freed at thread detach, and counted so that
// DllCanUnloadNow knows whether any thread still holds sheet names.
#pragma once

namespace brindle::com {

// DLL_PROCESS_ATTACH: allocates the TLS slot and makes the library use it.
bool AttachSheetTables() noexcept;
// DLL_THREAD_DETACH: frees the calling thread's table.
void DetachThreadSheetTable() noexcept;
// DLL_PROCESS_DETACH on FreeLibrary: frees every thread's table.
void DetachSheetTables() noexcept;

// Gives the calling thread a table of its own before SheetNames writes it.
void EnsureThreadSheetTable();
// After SheetNames: records whether the calling thread's table holds names.
void NoteThreadSheetTable() noexcept;
// True while any thread's table holds names.
bool AnySheetTableHeld() noexcept;

}  // namespace brindle::com
