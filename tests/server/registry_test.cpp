// What DllRegisterServer writes and DllUnregisterServer removes, run after
// each of them ("registered" and "unregistered" groups).
#include "check.hpp"
#include "client.hpp"

using namespace client;

namespace {

std::wstring Guid(REFGUID g) {
  wchar_t text[40];
  StringFromGUID2(g, text, 40);
  return text;
}

// The value under HKEY_CLASSES_ROOT\key, or "(missing)".
std::wstring Value(const std::wstring& key, const wchar_t* name = nullptr) {
  wchar_t data[1024];
  DWORD size = sizeof data;
  const LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size);
  return status == ERROR_SUCCESS ? std::wstring(data) : L"(missing)";
}

bool KeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
  return s.size() >= tail.size() && _wcsicmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

const wchar_t* Platform() { return sizeof(void*) == 8 ? L"win64" : L"win32"; }

const std::wstring kClass = L"CLSID\\" + Guid(CLSID_Formula);
const std::wstring kBrindleLib = L"TypeLib\\" + Guid(LIBID_Brindle) + L"\\3.0";
const std::wstring kCorvidLib = L"TypeLib\\" + Guid(LIBID_Corvid) + L"\\3.1";

const std::vector<std::wstring> kKeys = {
    kClass,
    L"Brindle.Formula",
    kBrindleLib,
    kCorvidLib,
    L"Interface\\" + Guid(IID__Formula),
    L"Interface\\" + Guid(IID_ExternSheet),
    L"Interface\\" + Guid(IID_Cell),
};

}  // namespace

TEST(registered, ClassProgIdAndTypeLibrariesAreRegistered) {
  CHECK(EndsWith(Value(kClass + L"\\InprocServer32"), L"\\Brindle.dll"));
  CHECK_EQ(Value(kClass + L"\\InprocServer32", L"ThreadingModel"), std::wstring(L"Apartment"));
  CHECK_EQ(Value(kClass + L"\\ProgID"), std::wstring(L"Brindle.Formula"));
  CHECK_EQ(Value(kClass + L"\\TypeLib"), Guid(LIBID_Brindle));
  CHECK_EQ(Value(L"Brindle.Formula\\CLSID"), Guid(CLSID_Formula));
  CHECK(EndsWith(Value(kBrindleLib + L"\\0\\" + Platform()), L"\\Brindle.dll"));
  CHECK(EndsWith(Value(kCorvidLib + L"\\0\\" + Platform()), L"\\Brindle.dll\\2"));
  CHECK_EQ(Value(L"Interface\\" + Guid(IID__Formula) + L"\\TypeLib"), Guid(LIBID_Brindle));
  CHECK_EQ(Value(L"Interface\\" + Guid(IID_ExternSheet) + L"\\TypeLib"), Guid(LIBID_Corvid));
  CHECK_EQ(Value(L"Interface\\" + Guid(IID_Cell) + L"\\TypeLib"), Guid(LIBID_Corvid));
  CLSID clsid{};
  CHECK_HR(CLSIDFromProgID(L"Brindle.Formula", &clsid), S_OK);
  CHECK(clsid == CLSID_Formula);
}

TEST(unregistered, NothingIsLeftBehind) {
  for (const std::wstring& key : kKeys) {
    if (KeyExists(key)) check::Fail(__FILE__, __LINE__, "still registered: " + check::Show(key));
  }
  CLSID clsid{};
  CHECK(FAILED(CLSIDFromProgID(L"Brindle.Formula", &clsid)));
  ComPtr<IUnknown> object;
  CHECK_HR(CoCreateInstance(CLSID_Formula, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(object.GetAddressOf())),
           REGDB_E_CLASSNOTREG);
}
