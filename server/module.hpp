// Module-wide state of Brindle.dll: its handle, the count of live objects
// and locks, and the type library it carries.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace brindle::com {

HMODULE Module() noexcept;
// The DLL's full path; `resource` > 1 appends "\\n" to name a second type
// library inside it.
std::wstring ModulePath(int resource = 1);

// Counted while alive: objects, class factory references and LockServer.
void AddModuleRef() noexcept;
void ReleaseModuleRef() noexcept;

// The _Formula type information: the dispinterface side (handed out by
// GetTypeInfo) or the interface side (used by ITypeInfo::Invoke). Loaded
// from the DLL's own resource once; the caller gets a counted reference.
HRESULT FormulaTypeInfo(bool interface_side, ITypeInfo** out) noexcept;

// Creates a Formula object and asks it for `iid`.
HRESULT CreateFormula(REFIID iid, void** out) noexcept;

}  // namespace brindle::com
