#include "server/registration.hpp"

#include <oleauto.h>

#include <string>

#include "server/com_util.hpp"
#include "server/generated_headers.hpp"
#include "server/module.hpp"

namespace brindle::com {
namespace {

constexpr wchar_t kProgId[] = L"Brindle.Formula";

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

HRESULT SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) noexcept {
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
  }
  return HRESULT_FROM_WIN32(status);
}

HRESULT DeleteTree(const std::wstring& key) noexcept {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT RegisterLibrary(int resource) {
  std::wstring path = ModulePath(resource);
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.GetAddressOf());
  if (SUCCEEDED(hr)) hr = RegisterTypeLib(library.Get(), path.data(), nullptr);
  return hr;
}

HRESULT UnregisterLibrary(int resource) {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(ModulePath(resource).c_str(), REGKIND_NONE, library.GetAddressOf());
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = library->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
  library->ReleaseTLibAttr(attr);
  // A library that was never registered is already gone.
  return hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_CANTLOADLIBRARY ? S_OK : hr;
}

HRESULT Register() {
  const std::wstring clsid = GuidText(CLSID_Formula);
  const std::wstring key = L"CLSID\\" + clsid;
  const std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = S_OK;
  const auto set = [&](const std::wstring& k, const wchar_t* name, const std::wstring& value) {
    if (SUCCEEDED(hr)) hr = SetValue(k, name, value);
  };
  set(key, nullptr, kProgId);
  set(key + L"\\InprocServer32", nullptr, path);
  set(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  set(key + L"\\ProgID", nullptr, kProgId);
  set(key + L"\\TypeLib", nullptr, GuidText(LIBID_Brindle));
  set(key + L"\\Version", nullptr, L"3.0");
  set(kProgId, nullptr, kProgId);
  set(std::wstring(kProgId) + L"\\CLSID", nullptr, clsid);
  // Corvid first: Brindle's library refers to it.
  if (SUCCEEDED(hr)) hr = RegisterLibrary(2);
  if (SUCCEEDED(hr)) hr = RegisterLibrary(1);
  return hr;
}

HRESULT Unregister() {
  HRESULT first = S_OK;
  const auto keep = [&](HRESULT hr) {
    if (SUCCEEDED(first) && FAILED(hr)) first = hr;
  };
  keep(UnregisterLibrary(1));
  keep(UnregisterLibrary(2));
  keep(DeleteTree(L"CLSID\\" + GuidText(CLSID_Formula)));
  keep(DeleteTree(kProgId));
  return first;
}

HRESULT Safely(HRESULT (*step)()) noexcept {
  try {
    return step();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT RegisterServer() noexcept {
  const HRESULT hr = Safely(&Register);
  if (FAILED(hr)) Safely(&Unregister);
  return hr;
}

HRESULT UnregisterServer() noexcept { return Safely(&Unregister); }

}  // namespace brindle::com
