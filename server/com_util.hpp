// Small helpers for COM code: BSTR ownership, UTF-16 views, VARIANT
// unwrapping and late-bound member lookup.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string_view>

namespace brindle::com {

using Microsoft::WRL::ComPtr;

// BSTR and char16_t text are the same UTF-16 code units.
inline std::u16string_view View(BSTR text) noexcept {
  return {reinterpret_cast<const char16_t*>(text), text ? SysStringLen(text) : 0u};
}
inline const wchar_t* Wide(const char16_t* text) noexcept { return reinterpret_cast<const wchar_t*>(text); }

// An owned BSTR; a failed allocation throws std::bad_alloc.
class Bstr {
 public:
  explicit Bstr(std::u16string_view text);
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR get() const noexcept { return text_; }

 private:
  BSTR text_;
};

// A VARIANT cleared when it goes out of scope.
struct Variant : VARIANT {
  Variant() noexcept { VariantInit(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(this); }
};

// Follows VT_BYREF|VT_VARIANT links to the variant that holds the value.
const VARIANT& Unwrap(const VARIANT& v) noexcept;

// The object a variant holds (VT_DISPATCH or VT_UNKNOWN, by value or by
// reference), or null. `is_object` tells an object slot (possibly Nothing)
// from a value of another type.
IUnknown* ObjectOf(const VARIANT& v, bool* is_object = nullptr) noexcept;

// The DISPID of a member named `name`: IDispatchEx::GetDispID first (script
// objects may not answer GetIDsOfNames), then IDispatch::GetIDsOfNames.
HRESULT DispIdOf(IDispatch* object, const wchar_t* name, DISPID* id) noexcept;

}  // namespace brindle::com
