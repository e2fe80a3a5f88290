// Helpers for calling the server as a client does: through the vtable and
// through IDispatch.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "server/generated_headers.hpp"

namespace client {

using Microsoft::WRL::ComPtr;

// The failure code of error number n.
constexpr HRESULT ErrorCode(int n) { return static_cast<HRESULT>(0x800A0000u | static_cast<unsigned>(n)); }

// A new Formula through CoCreateInstance (null on failure, reported).
ComPtr<_Formula> NewFormula();

// The bytes of a SAFEARRAY of VT_UI1 with one dimension and lower bound 0;
// empty (and reported) for anything else.
std::vector<uint8_t> Bytes(SAFEARRAY* array);
std::vector<uint8_t> Serialize(_Formula* f, HRESULT* hr = nullptr);

// A one-dimensional array of BSTR with the given lower bound; the caller
// destroys it.
SAFEARRAY* Strings(std::initializer_list<const wchar_t*> names, LONG lower = 0);

// The thread's error info as "source|description", or "" when none is set.
std::wstring TakeErrorInfo();

// IDispatch calls by name.
DISPID IdOf(IDispatch* object, const wchar_t* name);
HRESULT Put(IDispatch* object, const wchar_t* name, const VARIANT& value, WORD kind = DISPATCH_PROPERTYPUT,
            EXCEPINFO* excep = nullptr);
// A method call with arguments in call order.
HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result,
             EXCEPINFO* excep = nullptr);
// "scode|source|description" of an EXCEPINFO, which it frees.
std::wstring TakeExcep(EXCEPINFO& excep);

// Calls the server's DllCanUnloadNow.
HRESULT CanUnloadNow();

std::vector<uint8_t> Hex(const char* text);  // "06 00 16 00" -> bytes

}  // namespace client
