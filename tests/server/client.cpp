/*
 * Drives the formula object as a COM client does, on a thread where COM is already initialized.
 * Some helpers use the object's own interface, while Put and Call go through IDispatch as a script
 * would. Results become plain C++ values that are easy to compare. Serialize and the Take helpers
 * free what they read, but an array from Strings belongs to the caller.
 */
#include "client.hpp"

#include <cstdio>
#include <cstdlib>

#include "check.hpp"

namespace client {

ComPtr<_Formula> NewFormula() {
  ComPtr<_Formula> f;
  const HRESULT hr = CoCreateInstance(CLSID_Formula, nullptr, CLSCTX_INPROC_SERVER, IID__Formula,
                                      reinterpret_cast<void**>(f.GetAddressOf()));
  if (FAILED(hr)) {
    // Nothing else can run: every test needs the object.
    std::printf("cannot create Brindle.Formula: %s\n", check::Hex(static_cast<uint32_t>(hr)).c_str());
    std::exit(1);
  }
  return f;
}

std::vector<uint8_t> Bytes(SAFEARRAY* array) {
  VARTYPE type = VT_EMPTY;
  // The null test must come first, as the later ones read the array. The array stays the caller's
  // to destroy.
  if (array == nullptr || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) ||
      type != VT_UI1 || array->rgsabound[0].lLbound != 0) {
    check::Fail(__FILE__, __LINE__, "not a zero-based array of VT_UI1");
    return {};
  }
  const auto* data = static_cast<const uint8_t*>(array->pvData);
  return std::vector<uint8_t>(data, data + array->rgsabound[0].cElements);
}

// With hr the caller judges the result; without it a failing HRESULT counts as a failed check.
// After a failure the array must still be null.
std::vector<uint8_t> Serialize(_Formula* f, HRESULT* hr) {
  SAFEARRAY* array = nullptr;
  const HRESULT result = f->Serialize(&array);
  if (hr) *hr = result;
  else CHECK_HR(result, S_OK);
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(result)) bytes = Bytes(array);
  else CHECK(array == nullptr);
  if (array) SafeArrayDestroy(array);
  return bytes;
}

SAFEARRAY* Strings(std::initializer_list<const wchar_t*> names, LONG lower) {
  SAFEARRAY* array = SafeArrayCreateVectorEx(VT_BSTR, lower, static_cast<ULONG>(names.size()), nullptr);
  LONG i = lower;
  for (const wchar_t* name : names) {
    BSTR b = SysAllocString(name);
    // Stores a copy of the string, so b is still ours to free.
    SafeArrayPutElement(array, &i, b);
    SysFreeString(b);
    ++i;
  }
  return array;
}

std::wstring TakeErrorInfo() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo also clears the thread's error, so a second call gives "". With no error it
  // answers S_FALSE, which FAILED would not catch.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return L"";
  BSTR source = nullptr, description = nullptr;
  info->GetSource(&source);
  info->GetDescription(&description);
  std::wstring out = std::wstring(source ? source : L"") + L"|" + (description ? description : L"");
  SysFreeString(source);
  SysFreeString(description);
  info->Release();
  return out;
}

DISPID IdOf(IDispatch* object, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  CHECK_HR(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  return id;
}

HRESULT Put(IDispatch* object, const wchar_t* name, const VARIANT& value, WORD kind, EXCEPINFO* excep) {
  // A flat copy that owns nothing, so it is not cleared here.
  VARIANT arg = value;
  // A property put must pass its value as a named argument with this id.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  return object->Invoke(IdOf(object, name), IID_NULL, LOCALE_USER_DEFAULT, kind, &params, nullptr, excep, nullptr);
}

HRESULT Call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* excep) {
  // Invoke takes its arguments last first: {a, b} is passed as b, a.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return object->Invoke(IdOf(object, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, excep,
                        nullptr);
}

std::wstring TakeExcep(EXCEPINFO& excep) {
  wchar_t code[16];
  std::swprintf(code, 16, L"%08X", static_cast<unsigned>(excep.scode));
  std::wstring out = std::wstring(code) + L"|" + (excep.bstrSource ? excep.bstrSource : L"") + L"|" +
                     (excep.bstrDescription ? excep.bstrDescription : L"");
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  excep = EXCEPINFO{};
  return out;
}

HRESULT CanUnloadNow() {
  // Finds the DLL only if it is already loaded and adds no reference, so asking does not keep it
  // in memory.
  HMODULE module = GetModuleHandleW(L"Brindle.dll");
  if (module == nullptr) return E_FAIL;
  auto* entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  return entry ? entry() : E_FAIL;
}

std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> out;
  char* end = nullptr;
  for (const char* p = text; *p;) {
    const unsigned long v = std::strtoul(p, &end, 16);
    // No digits were read, so p would not move. Bytes need spaces between them: "4402" is read as
    // one number and keeps only its low byte, 02.
    if (end == p) break;
    out.push_back(static_cast<uint8_t>(v));
    p = end;
  }
  return out;
}

}  // namespace client
