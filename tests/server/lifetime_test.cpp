// Apartment threads with their own sheet-name tables, the class factory,
// and DllCanUnloadNow once every object, lock and table is gone.
#include <ocidl.h>
#include <process.h>

#include "check.hpp"
#include "client.hpp"
#include "test_hosts.hpp"

using namespace client;

namespace {

// Each thread sets its own names, waits until every thread has set them,
// then resolves "=B!A1" and records the key it looked up.
struct Worker {
  std::vector<const wchar_t*> names;  // empty: never set
  HANDLE ready = nullptr;             // set once the names are in place
  HANDLE go = nullptr;                // set once every thread is ready
  std::wstring key;
  HRESULT hr = E_FAIL;
};

unsigned __stdcall Work(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  {
    ComPtr<_Formula> f;
    w->hr = CoCreateInstance(CLSID_Formula, nullptr, CLSCTX_INPROC_SERVER, IID__Formula,
                             reinterpret_cast<void**>(f.GetAddressOf()));
    if (SUCCEEDED(w->hr) && !w->names.empty()) {
      SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(w->names.size()));
      for (LONG i = 0; i < static_cast<LONG>(w->names.size()); ++i) {
        BSTR b = SysAllocString(w->names[static_cast<size_t>(i)]);
        SafeArrayPutElement(array, &i, b);
        SysFreeString(b);
      }
      w->hr = f->put_SheetNames(&array);
      SafeArrayDestroy(array);
    }
    SetEvent(w->ready);
    WaitForSingleObject(w->go, INFINITE);
    if (SUCCEEDED(w->hr)) {
      auto* cells = new hosts::CellsHost;
      VARIANT ref;
      V_VT(&ref) = VT_DISPATCH;
      V_DISPATCH(&ref) = cells;
      BSTR text = SysAllocString(L"=B!A1");
      f->put_formulaString(text);
      SysFreeString(text);
      VARIANT value;
      VariantInit(&value);
      w->hr = f->CalculateCell(&ref, &value);
      if (!cells->lookups.empty()) w->key = cells->lookups.back();
      cells->Release();
    }
  }
  CoUninitialize();
  return 0;
}

}  // namespace

TEST(client, EachApartmentThreadHasItsOwnSheetTable) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Worker workers[3];
  workers[0].names = {L"A", L"B"};
  workers[1].names = {L"B"};
  const wchar_t* expected[] = {L"001!A1", L"000!A1", L"-001!A1"};
  HANDLE threads[3];
  for (size_t i = 0; i < 3; ++i) {
    workers[i].ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    workers[i].go = go;
    threads[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Work, &workers[i], 0, nullptr));
  }
  for (Worker& w : workers) WaitForSingleObject(w.ready, INFINITE);
  // A table set on the threads holds the module, even with no object alive
  // on this one.
  CHECK_HR(CanUnloadNow(), S_FALSE);
  SetEvent(go);
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  for (size_t i = 0; i < 3; ++i) {
    CHECK_HR(workers[i].hr, S_OK);
    CHECK_EQ(workers[i].key, std::wstring(expected[i]));
    CloseHandle(threads[i]);
    CloseHandle(workers[i].ready);
  }
  CloseHandle(go);
}

TEST(client, ClassFactoryRefusesAggregation) {
  ComPtr<IClassFactory> factory;
  CHECK_HR(CoGetClassObject(CLSID_Formula, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                            reinterpret_cast<void**>(factory.GetAddressOf())),
           S_OK);
  ComPtr<IUnknown> object;
  auto* outer = new hosts::CellsHost;
  CHECK_HR(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf())),
           CLASS_E_NOAGGREGATION);
  CHECK_EQ(outer->Release(), 0u);
  CHECK_HR(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(object.GetAddressOf())),
           E_NOINTERFACE);
  // Scripts create objects that have no site.
  CHECK_HR(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf())), S_OK);
  ComPtr<IObjectWithSite> site;
  CHECK_HR(object.As(&site), E_NOINTERFACE);
}

// Runs after every other test: their objects, and the tables of the
// threads, are gone by now.
TEST(final, DllCanUnloadNowOnceNothingIsHeld) {
  CHECK_HR(CanUnloadNow(), S_OK);
  {
    ComPtr<_Formula> f = NewFormula();
    CHECK_HR(CanUnloadNow(), S_FALSE);

    // The table outlives the object that set it.
    SAFEARRAY* names = Strings({L"Sheet1"});
    CHECK_HR(f->put_SheetNames(&names), S_OK);
    SafeArrayDestroy(names);
    CHECK_EQ(f.Reset(), 0u);
    CHECK_HR(CanUnloadNow(), S_FALSE);

    // An empty table holds nothing.
    f = NewFormula();
    names = Strings({});
    CHECK_HR(f->put_SheetNames(&names), S_OK);
    SafeArrayDestroy(names);
  }
  CHECK_HR(CanUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  CHECK_HR(CoGetClassObject(CLSID_Formula, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                            reinterpret_cast<void**>(factory.GetAddressOf())),
           S_OK);
  CHECK_HR(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  CHECK_HR(CanUnloadNow(), S_FALSE);
  CoGetClassObject(CLSID_Formula, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                   reinterpret_cast<void**>(factory.GetAddressOf()));
  CHECK_HR(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  CHECK_HR(CanUnloadNow(), S_OK);
}
