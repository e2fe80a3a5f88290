#include "server/com_error.hpp"

#include <new>

#include "server/com_util.hpp"

namespace brindle::com {
namespace {

constexpr char16_t kSource[] = u"Brindle.Formula";

int32_t NumberOf(HRESULT hr) noexcept {
  const auto bits = static_cast<uint32_t>(hr);
  if ((bits & 0xFFFF0000u) == 0x800A0000u) return static_cast<int32_t>(bits & 0xFFFFu);
  return static_cast<int32_t>(hr);
}

std::u16string Take(BSTR& text) {
  std::u16string copy(View(text));
  SysFreeString(text);
  text = nullptr;
  return copy;
}

// Sets the thread's error info; an empty source or description is left out.
void SetInfo(const HostError::Info& info) noexcept {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.GetAddressOf()))) return;
  create->SetSource(const_cast<LPOLESTR>(Wide(info.source.c_str())));
  create->SetDescription(const_cast<LPOLESTR>(Wide(info.description.c_str())));
  if (!info.help_file.empty()) create->SetHelpFile(const_cast<LPOLESTR>(Wide(info.help_file.c_str())));
  create->SetHelpContext(info.help_context);
  ComPtr<IErrorInfo> error;
  if (SUCCEEDED(create.As(&error))) SetErrorInfo(0, error.Get());
}

HRESULT Report(const Error& e) noexcept {
  if (const auto* host = dynamic_cast<const HostError*>(&e)) {
    if (host->has_info())
      SetInfo(host->info());
    else
      SetErrorInfo(0, nullptr);
    return host->hresult();
  }
  try {
    SetInfo({std::u16string(kSource), std::u16string(e.description()), {}, 0});
  } catch (...) {
    SetErrorInfo(0, nullptr);
  }
  const int32_t n = e.number();
  if (n > 0 && n <= 0xFFFF) return ErrorHresult(n);
  return n < 0 ? static_cast<HRESULT>(n) : E_FAIL;
}

}  // namespace

HostError::HostError(HRESULT hr, bool has_info, Info info)
    : Error(NumberOf(hr), std::u16string_view(info.description)), hr_(hr), has_info_(has_info), info_(std::move(info)) {}

void RaiseHostError(HRESULT hr) {
  HostError::Info info;
  bool has_info = false;
  IErrorInfo* error = nullptr;
  if (GetErrorInfo(0, &error) == S_OK && error != nullptr) {
    BSTR text = nullptr;
    if (SUCCEEDED(error->GetSource(&text))) info.source = Take(text);
    if (SUCCEEDED(error->GetDescription(&text))) info.description = Take(text);
    if (SUCCEEDED(error->GetHelpFile(&text))) info.help_file = Take(text);
    error->GetHelpContext(&info.help_context);
    error->Release();
    has_info = true;
  }
  throw HostError(hr, has_info, std::move(info));
}

void RaiseInvokeError(HRESULT hr, EXCEPINFO& excep) {
  if (hr != DISP_E_EXCEPTION) {
    // Some objects fail Invoke with their own code and set error info
    // instead of filling the EXCEPINFO.
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    RaiseHostError(hr);
  }
  if (excep.pfnDeferredFillIn != nullptr) excep.pfnDeferredFillIn(&excep);
  HRESULT code = excep.scode;
  if (code == S_OK) code = excep.wCode != 0 ? ErrorHresult(excep.wCode) : DISP_E_EXCEPTION;
  HostError::Info info;
  info.source = Take(excep.bstrSource);
  info.description = Take(excep.bstrDescription);
  info.help_file = Take(excep.bstrHelpFile);
  info.help_context = excep.dwHelpContext;
  throw HostError(code, true, std::move(info));
}

HRESULT ReportException() noexcept {
  try {
    throw;
  } catch (const Error& e) {
    return Report(e);
  } catch (const std::bad_alloc&) {
    SetErrorInfo(0, nullptr);
    return E_OUTOFMEMORY;
  } catch (...) {
    SetErrorInfo(0, nullptr);
    return E_UNEXPECTED;
  }
}

HRESULT ToInvokeResult(HRESULT hr, EXCEPINFO* excep) noexcept {
  if (SUCCEEDED(hr) || excep == nullptr) return hr;
  *excep = EXCEPINFO{};
  excep->scode = hr;
  IErrorInfo* error = nullptr;
  if (GetErrorInfo(0, &error) == S_OK && error != nullptr) {
    error->GetSource(&excep->bstrSource);
    error->GetDescription(&excep->bstrDescription);
    error->GetHelpFile(&excep->bstrHelpFile);
    error->GetHelpContext(&excep->dwHelpContext);
    error->Release();
  }
  return DISP_E_EXCEPTION;
}

}  // namespace brindle::com
