// The type libraries as oleaut32 reads them back from the registration:
// member order, DISPIDs, invoke kinds, parameter types, names and flags.
#include "check.hpp"
#include "client.hpp"

using namespace client;

namespace {

std::wstring Name(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  BSTR name = nullptr;
  info->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
  std::wstring out = name ? name : L"";
  SysFreeString(name);
  return out;
}

// "PTR(SAFEARRAY(UI1))", "PTR(PTR(Corvid.ExternSheet))".
std::wstring Describe(const TYPEDESC& t, ITypeInfo* owner) {
  switch (t.vt) {
    case VT_PTR: return L"PTR(" + Describe(*t.lptdesc, owner) + L")";
    case VT_SAFEARRAY: return L"SAFEARRAY(" + Describe(*t.lptdesc, owner) + L")";
    case VT_USERDEFINED: {
      ComPtr<ITypeInfo> ref;
      if (FAILED(owner->GetRefTypeInfo(t.hreftype, ref.GetAddressOf()))) return L"?";
      ComPtr<ITypeLib> library;
      UINT index = 0;
      ref->GetContainingTypeLib(library.GetAddressOf(), &index);
      BSTR lib_name = nullptr;
      library->GetDocumentation(-1, &lib_name, nullptr, nullptr, nullptr);
      std::wstring out = std::wstring(lib_name ? lib_name : L"") + L"." + Name(ref.Get());
      SysFreeString(lib_name);
      return out;
    }
    case VT_I2: return L"I2";
    case VT_I4: return L"I4";
    case VT_R8: return L"R8";
    case VT_BSTR: return L"BSTR";
    case VT_UI1: return L"UI1";
    case VT_VARIANT: return L"VARIANT";
    case VT_HRESULT: return L"HRESULT";
    default: return L"vt" + std::to_wstring(t.vt);
  }
}

std::wstring Flags(USHORT f) {
  std::wstring out;
  if (f & PARAMFLAG_FIN) out += L"in ";
  if (f & PARAMFLAG_FOUT) out += L"out ";
  if (f & PARAMFLAG_FRETVAL) out += L"retval ";
  if (!out.empty()) out.pop_back();
  return out;
}

// One member: "name id kind (flags type name, ...)".
std::wstring Member(ITypeInfo* info, UINT index, SHORT* vtable_offset = nullptr) {
  FUNCDESC* fd = nullptr;
  if (FAILED(info->GetFuncDesc(index, &fd))) return L"missing";
  BSTR names[8] = {};
  UINT count = 0;
  info->GetNames(fd->memid, names, 8, &count);
  wchar_t id[16];
  std::swprintf(id, 16, L"%08X", static_cast<unsigned>(fd->memid));
  const wchar_t* kinds[] = {L"?", L"method", L"get", L"?", L"put", L"?", L"?", L"?", L"putref"};
  std::wstring out = std::wstring(names[0] ? names[0] : L"") + L" " + id + L" " +
                     (fd->invkind <= 8 ? kinds[fd->invkind] : L"?") + L" (";
  for (SHORT p = 0; p < fd->cParams; ++p) {
    const ELEMDESC& e = fd->lprgelemdescParam[p];
    const UINT n = static_cast<UINT>(p) + 1;
    out += (p ? L", " : L"") + Flags(e.paramdesc.wParamFlags) + L" " + Describe(e.tdesc, info) + L" " +
           (n < count && names[n] ? names[n] : L"-");
  }
  out += L") -> " + Describe(fd->elemdescFunc.tdesc, info);
  if (fd->callconv != CC_STDCALL) out += L" not stdcall";
  if (vtable_offset) *vtable_offset = fd->oVft;
  for (BSTR& b : names) SysFreeString(b);
  info->ReleaseFuncDesc(fd);
  return out;
}

// The interface side of a dual interface (the library answers with the
// dispinterface).
ComPtr<ITypeInfo> InterfaceSide(ITypeLib* library, REFIID iid, WORD* dispatch_flags) {
  ComPtr<ITypeInfo> dispatch, side;
  CHECK_HR(library->GetTypeInfoOfGuid(iid, dispatch.GetAddressOf()), S_OK);
  if (!dispatch) return side;
  TYPEATTR* attr = nullptr;
  dispatch->GetTypeAttr(&attr);
  CHECK_EQ(attr->typekind, TKIND_DISPATCH);
  *dispatch_flags = attr->wTypeFlags;
  dispatch->ReleaseTypeAttr(attr);
  HREFTYPE ref = 0;
  CHECK_HR(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), S_OK);
  CHECK_HR(dispatch->GetRefTypeInfo(ref, side.GetAddressOf()), S_OK);
  return side;
}

// Checks the flags and the members of an interface, in vtable order after
// IDispatch's seven.
void CheckMembers(ITypeInfo* side, WORD flags, const std::vector<std::wstring>& expected) {
  TYPEATTR* attr = nullptr;
  side->GetTypeAttr(&attr);
  CHECK_EQ(attr->typekind, TKIND_INTERFACE);
  CHECK_EQ(attr->wTypeFlags, flags);
  CHECK_EQ(attr->cFuncs, static_cast<WORD>(expected.size()));
  CHECK_EQ(attr->cImplTypes, 1);
  side->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < expected.size(); ++i) {
    SHORT offset = -1;
    CHECK_EQ(Member(side, i, &offset), expected[i]);
    CHECK_EQ(offset, static_cast<SHORT>((7 + i) * sizeof(void*)));
  }
}

// The dispinterface side of a dual interface; the interface side adds
// TYPEFLAG_FOLEAUTOMATION.
constexpr WORD kDualFlags = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
constexpr WORD kAutomation = TYPEFLAG_FOLEAUTOMATION;

}  // namespace

TEST(client, BrindleTypeLibrary) {
  ComPtr<ITypeLib> library;
  CHECK_HR(LoadRegTypeLib(LIBID_Brindle, 3, 0, 0, library.GetAddressOf()), S_OK);
  if (!library) return;
  TLIBATTR* lib = nullptr;
  library->GetLibAttr(&lib);
  CHECK_EQ(lib->wMajorVerNum, 3);
  CHECK_EQ(lib->wMinorVerNum, 0);
  library->ReleaseTLibAttr(lib);
  BSTR name = nullptr;
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  CHECK_EQ(std::wstring(name ? name : L""), std::wstring(L"Brindle"));
  SysFreeString(name);

  WORD flags = 0;
  ComPtr<ITypeInfo> side = InterfaceSide(library.Get(), IID__Formula, &flags);
  CHECK_EQ(flags, static_cast<WORD>(kDualFlags | TYPEFLAG_FHIDDEN));
  if (!side) return;
  CHECK_EQ(Name(side.Get()), std::wstring(L"_Formula"));
  // A type library leaves the value parameter of a property put unnamed
  // (widl, like MIDL, stores no name for it): the IDL and the generated
  // header call it vData, GetNames returns the member name alone.
  CheckMembers(side.Get(), kDualFlags | kAutomation | TYPEFLAG_FHIDDEN, {
      L"Serialize 60030009 method (out retval PTR(SAFEARRAY(UI1)) retval) -> HRESULT",
      L"CalculateCell 6003000B method (in out PTR(VARIANT) sheetCells, out retval PTR(VARIANT) retval) -> HRESULT",
      L"ThisSheetNumber 68030008 put (in I2 -) -> HRESULT",
      L"SheetNames 68030007 put (in out PTR(SAFEARRAY(BSTR)) -) -> HRESULT",
      L"formulaString 68030006 put (in BSTR -) -> HRESULT",
      L"row 68030005 put (in I2 -) -> HRESULT",
      L"Column 68030004 put (in I2 -) -> HRESULT",
      L"CellStyle 68030003 put (in I2 -) -> HRESULT",
      L"result 68030002 put (in R8 -) -> HRESULT",
      L"Flags 68030001 put (in I2 -) -> HRESULT",
      L"ExternSheet 68030000 putref (in out PTR(PTR(Corvid.ExternSheet)) -) -> HRESULT",
  });

  ComPtr<ITypeInfo> coclass;
  CHECK_HR(library->GetTypeInfoOfGuid(CLSID_Formula, coclass.GetAddressOf()), S_OK);
  if (!coclass) return;
  CHECK_EQ(Name(coclass.Get()), std::wstring(L"Formula"));
  TYPEATTR* attr = nullptr;
  coclass->GetTypeAttr(&attr);
  CHECK_EQ(attr->typekind, TKIND_COCLASS);
  CHECK(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  CHECK_EQ(attr->cImplTypes, 1);
  coclass->ReleaseTypeAttr(attr);
  INT impl_flags = 0;
  CHECK_HR(coclass->GetImplTypeFlags(0, &impl_flags), S_OK);
  CHECK(impl_flags & IMPLTYPEFLAG_FDEFAULT);
  HREFTYPE ref = 0;
  ComPtr<ITypeInfo> default_interface;
  coclass->GetRefTypeOfImplType(0, &ref);
  CHECK_HR(coclass->GetRefTypeInfo(ref, default_interface.GetAddressOf()), S_OK);
  if (default_interface) CHECK_EQ(Name(default_interface.Get()), std::wstring(L"_Formula"));
}

TEST(client, CorvidTypeLibrary) {
  ComPtr<ITypeLib> library;
  CHECK_HR(LoadRegTypeLib(LIBID_Corvid, 3, 1, 0, library.GetAddressOf()), S_OK);
  if (!library) return;
  BSTR name = nullptr;
  library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  CHECK_EQ(std::wstring(name ? name : L""), std::wstring(L"Corvid"));
  SysFreeString(name);

  WORD flags = 0;
  ComPtr<ITypeInfo> extern_sheet = InterfaceSide(library.Get(), IID_ExternSheet, &flags);
  CHECK_EQ(flags, kDualFlags);
  if (extern_sheet)
    CheckMembers(extern_sheet.Get(), kDualFlags | kAutomation, {
        L"Count 60030000 get (out retval PTR(I4) retval) -> HRESULT",
        L"XtiIndex 60030001 method (in BSTR first, in BSTR last, out retval PTR(I4) retval) -> HRESULT",
    });
  ComPtr<ITypeInfo> cell = InterfaceSide(library.Get(), IID_Cell, &flags);
  CHECK_EQ(flags, kDualFlags);
  if (cell) CheckMembers(cell.Get(), kDualFlags | kAutomation, {L"Value 00000000 get (out retval PTR(VARIANT) retval) -> HRESULT"});
}
