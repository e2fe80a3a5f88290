#include "server/host_adapters.hpp"

#include <cstdint>
#include <limits>

#include "core/raise.hpp"
#include "server/com_error.hpp"

namespace brindle::com {
namespace {

// Calls a late-bound member with DISPATCH_METHOD | DISPATCH_PROPERTYGET,
// with no stale error info on the thread. Arguments are given in call order.
HRESULT CallByDispId(IDispatch* object, DISPID id, VARIANT* args, UINT count, VARIANT* result, EXCEPINFO* excep) {
  VARIANT reversed[2];
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params{reversed, nullptr, count, 0};
  SetErrorInfo(0, nullptr);
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result,
                        excep, nullptr);
}

class EarlyExternSheet final : public ExternSheetObject {
 public:
  explicit EarlyExternSheet(ComPtr<::ExternSheet> object) noexcept : object_(std::move(object)) {}

  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override {
    const Bstr a(first), b(last);
    long index = 0;
    SetErrorInfo(0, nullptr);
    const HRESULT hr = object_->XtiIndex(a.get(), b.get(), &index);
    if (FAILED(hr)) RaiseHostError(hr);
    return static_cast<int32_t>(index);
  }

 private:
  ComPtr<::ExternSheet> object_;
};

class LateExternSheet final : public ExternSheetObject {
 public:
  explicit LateExternSheet(ComPtr<IDispatch> object) noexcept : object_(std::move(object)) {}

  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override {
    if (id_ == DISPID_UNKNOWN) {
      const HRESULT hr = DispIdOf(object_.Get(), L"XtiIndex", &id_);
      if (FAILED(hr)) {
        id_ = DISPID_UNKNOWN;
        throw HostError(hr, false, {});
      }
    }
    const Bstr a(first), b(last);
    VARIANT args[2];
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = a.get();
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = b.get();
    Variant result;
    EXCEPINFO excep{};
    const HRESULT hr = CallByDispId(object_.Get(), id_, args, 2, &result, &excep);
    if (FAILED(hr)) RaiseInvokeError(hr, excep);
    Variant index;
    const HRESULT converted = VariantChangeType(&index, &result, 0, VT_I4);
    if (converted == DISP_E_OVERFLOW) Raise(ErrorNumber::Overflow);
    if (FAILED(converted)) Raise(ErrorNumber::TypeMismatch);
    return static_cast<int32_t>(V_I4(&index));
  }

 private:
  ComPtr<IDispatch> object_;
  DISPID id_ = DISPID_UNKNOWN;
};

}  // namespace

CellValue ToCellValue(const VARIANT& value) {
  const VARIANT& in = Unwrap(value);
  if (V_VT(&in) & VT_BYREF) {
    Variant copy;
    if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(&in)))) return OtherValue{};
    if (V_VT(&copy) & VT_BYREF) return OtherValue{};
    return ToCellValue(copy);
  }
  switch (V_VT(&in)) {
    case VT_EMPTY: return std::monostate{};
    case VT_I1: return int64_t{V_I1(&in)};
    case VT_I2: return int64_t{V_I2(&in)};
    case VT_I4: return int64_t{V_I4(&in)};
    case VT_INT: return int64_t{V_INT(&in)};
    case VT_I8: return int64_t{V_I8(&in)};
    case VT_UI1: return int64_t{V_UI1(&in)};
    case VT_UI2: return int64_t{V_UI2(&in)};
    case VT_UI4: return int64_t{V_UI4(&in)};
    case VT_UINT: return int64_t{V_UINT(&in)};
    case VT_UI8:
      if (V_UI8(&in) > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max()))
        return static_cast<double>(V_UI8(&in));
      return static_cast<int64_t>(V_UI8(&in));
    case VT_R4: return double{V_R4(&in)};
    case VT_R8: return V_R8(&in);
    case VT_CY: {
      double d = 0.0;
      VarR8FromCy(V_CY(&in), &d);
      return d;
    }
    case VT_DECIMAL: {
      double d = 0.0;
      if (FAILED(VarR8FromDec(const_cast<DECIMAL*>(&V_DECIMAL(&in)), &d))) return OtherValue{};
      return d;
    }
    case VT_BOOL: return V_BOOL(&in) != VARIANT_FALSE;
    case VT_BSTR: return std::u16string(View(V_BSTR(&in)));
    case VT_DATE: return Date{V_DATE(&in)};
    default: return OtherValue{};
  }
}

std::shared_ptr<ExternSheetObject> MakeExternSheet(IUnknown* object) {
  if (object == nullptr) return nullptr;
  ComPtr<::ExternSheet> early;
  if (SUCCEEDED(object->QueryInterface(IID_ExternSheet, reinterpret_cast<void**>(early.GetAddressOf()))))
    return std::make_shared<EarlyExternSheet>(std::move(early));
  ComPtr<IDispatch> late;
  if (SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(late.GetAddressOf()))))
    return std::make_shared<LateExternSheet>(std::move(late));
  Raise(ErrorNumber::TypeMismatch);
}

CellObject* CellCollectionAdapter::Item(std::u16string_view key) {
  if (!item_id_) {
    DISPID id = DISPID_VALUE;
    if (FAILED(DispIdOf(collection_.Get(), L"Item", &id))) id = DISPID_VALUE;
    item_id_ = id;
  }
  const Bstr bkey(key);
  VARIANT arg;
  V_VT(&arg) = VT_BSTR;
  V_BSTR(&arg) = bkey.get();
  Variant item;
  EXCEPINFO excep{};
  const HRESULT hr = CallByDispId(collection_.Get(), *item_id_, &arg, 1, &item, &excep);
  if (FAILED(hr)) {
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return nullptr;
  }

  cell_.early.Reset();
  cell_.late.Reset();
  IUnknown* object = ObjectOf(item);
  if (object == nullptr) return nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_Cell, reinterpret_cast<void**>(cell_.early.GetAddressOf())))) return &cell_;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(cell_.late.GetAddressOf())))) return nullptr;
  if (FAILED(DispIdOf(cell_.late.Get(), L"Value", &cell_.value_id))) {
    cell_.late.Reset();
    return nullptr;
  }
  return &cell_;
}

CellValue CellCollectionAdapter::ItemCell::Value() {
  Variant value;
  if (early) {
    SetErrorInfo(0, nullptr);
    const HRESULT hr = early->get_Value(&value);
    if (FAILED(hr)) RaiseHostError(hr);
  } else {
    EXCEPINFO excep{};
    const HRESULT hr = CallByDispId(late.Get(), value_id, nullptr, 0, &value, &excep);
    if (FAILED(hr)) RaiseInvokeError(hr, excep);
  }
  return ToCellValue(value);
}

}  // namespace brindle::com
