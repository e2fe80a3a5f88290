// Errors crossing the COM boundary, both ways: a host object's failed call
// becomes a HostError that keeps its HRESULT and error info, and every error
// leaving a method becomes an HRESULT with IErrorInfo set.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "brindle/error.hpp"

namespace brindle::com {

// The failure code of error number n: 0x800A0000 + n, as automation
// clients expect.
constexpr HRESULT ErrorHresult(int32_t number) noexcept {
  return static_cast<HRESULT>(0x800A0000u | (static_cast<uint32_t>(number) & 0xFFFFu));
}

// A failure reported by a host object. Its number is n for an HRESULT
// 0x800A0000 + n and the HRESULT itself otherwise; the HRESULT, source,
// description and help reach the caller unchanged.
class HostError : public Error {
 public:
  struct Info {
    std::u16string source;
    std::u16string description;
    std::u16string help_file;
    DWORD help_context = 0;
  };

  HostError(HRESULT hr, bool has_info, Info info);

  HRESULT hresult() const noexcept { return hr_; }
  bool has_info() const noexcept { return has_info_; }
  const Info& info() const noexcept { return info_; }

 private:
  HRESULT hr_;
  bool has_info_;
  Info info_;
};

// Raises the HostError of a failed vtable call, with the error info the
// object left on the thread, if any. Clear the thread's error info before
// the call (SetErrorInfo(0, nullptr)) so that none is stale.
[[noreturn]] void RaiseHostError(HRESULT hr);
// Raises the HostError of a failed IDispatch::Invoke; for DISP_E_EXCEPTION
// the EXCEPINFO supplies the code and the texts, for any other code the
// thread's error info, if any. Frees the EXCEPINFO.
[[noreturn]] void RaiseInvokeError(HRESULT hr, EXCEPINFO& info);

// Inside a catch block: the HRESULT for the exception in flight, with the
// thread's error info set to match (source "Brindle.Formula" for the
// component's own errors).
HRESULT ReportException() noexcept;

// Runs `body` and returns S_OK, or the HRESULT of the exception it threw.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
  try {
    body();
    return S_OK;
  } catch (...) {
    return ReportException();
  }
}

// For an IDispatch::Invoke that calls a method itself: turns the method's
// failure and its error info into DISP_E_EXCEPTION with a filled EXCEPINFO,
// as ITypeInfo::Invoke does.
HRESULT ToInvokeResult(HRESULT hr, EXCEPINFO* info) noexcept;

}  // namespace brindle::com
