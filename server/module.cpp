// DllMain and the four exports.
#include "server/module.hpp"

#include <atomic>

#include "server/com_util.hpp"
#include "server/generated_headers.hpp"
#include "server/registration.hpp"
#include "server/sheet_tables.hpp"

namespace brindle::com {
namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_refs{0};

SRWLOCK g_typeinfo_lock = SRWLOCK_INIT;
ITypeInfo* g_dispatch_info = nullptr;
ITypeInfo* g_interface_info = nullptr;

HRESULT LoadTypeInfo() noexcept {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, library.GetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<ITypeInfo> dispatch_side;
  hr = library->GetTypeInfoOfGuid(IID__Formula, dispatch_side.GetAddressOf());
  if (FAILED(hr)) return hr;
  // For a dual interface the library answers with the dispinterface; the
  // interface it describes is reference -1.
  ComPtr<ITypeInfo> interface_side;
  HREFTYPE ref = 0;
  hr = dispatch_side->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref);
  if (SUCCEEDED(hr)) hr = dispatch_side->GetRefTypeInfo(ref, interface_side.GetAddressOf());
  if (FAILED(hr)) return hr;
  g_dispatch_info = dispatch_side.Detach();
  g_interface_info = interface_side.Detach();
  return S_OK;
}

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is static; its references keep the module loaded.
  ULONG STDMETHODCALLTYPE AddRef() override {
    AddModuleRef();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ReleaseModuleRef();
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateFormula(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) AddModuleRef();
    else ReleaseModuleRef();
    return S_OK;
  }
};

ClassFactory g_factory;

}  // namespace

HMODULE Module() noexcept { return g_module; }

std::wstring ModulePath(int resource) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  if (resource > 1) path += L"\\" + std::to_wstring(resource);
  return path;
}

void AddModuleRef() noexcept { g_refs.fetch_add(1); }
void ReleaseModuleRef() noexcept { g_refs.fetch_sub(1); }

HRESULT FormulaTypeInfo(bool interface_side, ITypeInfo** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  AcquireSRWLockExclusive(&g_typeinfo_lock);
  HRESULT hr = g_dispatch_info ? S_OK : LoadTypeInfo();
  if (SUCCEEDED(hr)) {
    *out = interface_side ? g_interface_info : g_dispatch_info;
    (*out)->AddRef();
  }
  ReleaseSRWLockExclusive(&g_typeinfo_lock);
  return hr;
}

}  // namespace brindle::com

using namespace brindle::com;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_module = instance;
      return AttachSheetTables() ? TRUE : FALSE;
    case DLL_THREAD_DETACH:
      DetachThreadSheetTable();
      break;
    case DLL_PROCESS_DETACH:
      // At process exit (reserved != null) other threads are gone and the
      // memory goes with the process: touch nothing.
      if (reserved == nullptr) {
        DetachSheetTables();
        if (g_interface_info) g_interface_info->Release();
        if (g_dispatch_info) g_dispatch_info->Release();
        g_interface_info = g_dispatch_info = nullptr;
      }
      break;
    default:
      break;
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_Formula) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() {
  // Sheet names outlive the objects that set them, so a thread's table in
  // use keeps the module loaded too.
  return g_refs.load() == 0 && !AnySheetTableHeld() ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() { return RegisterServer(); }

STDAPI DllUnregisterServer() { return UnregisterServer(); }
