// CalculateCell with host collections and cells, and the sheet-name table.
#include <cmath>

#include "check.hpp"
#include "client.hpp"
#include "test_hosts.hpp"

using namespace client;
using hosts::Var;

namespace {

void SetText(_Formula* f, const wchar_t* text) {
  BSTR b = SysAllocString(text);
  CHECK_HR(f->put_formulaString(b), S_OK);
  SysFreeString(b);
}

// A VARIANT that refers to the collection (VT_DISPATCH, no reference held).
VARIANT Ref(IDispatch* collection) {
  VARIANT v;
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = collection;
  return v;
}

// The result of CalculateCell: its HRESULT, then the value or Empty.
struct Result {
  HRESULT hr;
  VARTYPE type;
  double value;
};

Result Calculate(_Formula* f, VARIANT* cells) {
  Var v;
  const HRESULT hr = f->CalculateCell(cells, &v);
  return {hr, V_VT(&v), V_VT(&v) == VT_R8 ? V_R8(&v) : 0.0};
}

void CheckValue(const Result& r, double expected) {
  CHECK_HR(r.hr, S_OK);
  CHECK_EQ(r.type, VARTYPE(VT_R8));
  CHECK_EQ(r.value, expected);
}

void SetSheetNames(_Formula* f, std::initializer_list<const wchar_t*> names, LONG lower = 0) {
  SAFEARRAY* array = Strings(names, lower);
  CHECK_HR(f->put_SheetNames(&array), S_OK);
  SafeArrayDestroy(array);
}

}  // namespace

TEST(client, CalculateCellReadsTheHostCells) {
  auto* cells = new hosts::CellsHost;
  Var v21(21.0), text25(L"2.5"), abc(L"abc"), empty, number(3.0);
  auto* a1 = new hosts::CellHost(true, v21);     // Corvid's Cell
  auto* b1 = new hosts::CellHost(false, text25); // late-bound Value
  auto* c1 = new hosts::CellHost(true, empty);
  auto* d1 = new hosts::CellHost(false, abc);
  auto* g1 = new hosts::CellHost(true, v21);
  g1->fail = {ErrorCode(1234), L"Cells", L"Cell is busy"};
  cells->Add(L"000!A1", a1);
  cells->Add(L"000!B1", b1);
  cells->Add(L"000!C1", c1);
  cells->Add(L"000!D1", d1);
  cells->Add(L"000!G1", g1);
  cells->AddValue(L"000!F1", number);  // an item that is not a cell
  {
    ComPtr<_Formula> f = NewFormula();
    VARIANT ref = Ref(cells);
    struct Case {
      const wchar_t* text;
      HRESULT hr;
      VARTYPE type;
      double value;
    } cases[] = {
        {L"=A1*2", S_OK, VT_R8, 42.0},
        {L"=a1+$B$1", S_OK, VT_R8, 23.5},
        {L"=SUM(A1:B1)", S_OK, VT_R8, 23.5},
        {L"=COUNT(A1:C1)", S_OK, VT_R8, 3.0},
        {L"=COUNT(E1:F1)", S_OK, VT_R8, 0.0},
        {L"=C1", S_OK, VT_EMPTY, 0.0},
        {L"=C1+Z9", S_OK, VT_EMPTY, 0.0},
        {L"=E1+1", S_OK, VT_R8, 1.0},  // no such key: no cell
        {L"=F1+1", S_OK, VT_R8, 1.0},  // not a cell object: no cell
        {L"=D1", ErrorCode(13), VT_EMPTY, 0.0},
        {L"=G1", ErrorCode(1234), VT_EMPTY, 0.0},
        {L"=1/0", ErrorCode(11), VT_EMPTY, 0.0},
        {L"=-5", ErrorCode(9), VT_EMPTY, 0.0},
    };
    for (const Case& c : cases) {
      SetText(f.Get(), c.text);
      const Result r = Calculate(f.Get(), &ref);
      CHECK_HR(r.hr, c.hr);
      CHECK_EQ(r.type, c.type);
      CHECK_EQ(r.value, c.value);
    }
    SetText(f.Get(), L"=G1");
    Calculate(f.Get(), &ref);
    CHECK_EQ(TakeErrorInfo(), std::wstring(L"Cells|Cell is busy"));
    // Empty ends the evaluation: Z9 was never asked for.
    cells->lookups.clear();
    SetText(f.Get(), L"=C1+Z9");
    Calculate(f.Get(), &ref);
    CHECK_EQ(cells->lookups, std::vector<std::wstring>{L"000!C1"});
  }
  CHECK_EQ(cells->refs(), 1u);
  CHECK_EQ(a1->refs(), 2u);  // the collection's reference and ours
  for (hosts::CellHost* cell : {a1, b1, c1, d1, g1}) cell->Release();
  CHECK_EQ(cells->Release(), 0u);
}

TEST(client, CellValueTypesConvert) {
  struct Kind {
    void (*fill)(VARIANT&);
    HRESULT hr;
    double expected;
  } kinds[] = {
      {[](VARIANT& v) { V_VT(&v) = VT_BOOL, V_BOOL(&v) = VARIANT_TRUE; }, S_OK, -1.0},
      {[](VARIANT& v) { V_VT(&v) = VT_I4, V_I4(&v) = -7; }, S_OK, -7.0},
      {[](VARIANT& v) { V_VT(&v) = VT_UI1, V_UI1(&v) = 200; }, S_OK, 200.0},
      {[](VARIANT& v) { V_VT(&v) = VT_I8, V_I8(&v) = 1LL << 40; }, S_OK, 1099511627776.0},
      {[](VARIANT& v) { V_VT(&v) = VT_CY, V_CY(&v).int64 = 15000; }, S_OK, 1.5},
      {[](VARIANT& v) { VarDecFromR8(-2.25, &V_DECIMAL(&v)), V_VT(&v) = VT_DECIMAL; }, S_OK, -2.25},
      {[](VARIANT& v) { V_VT(&v) = VT_DATE, V_DATE(&v) = 45000.5; }, S_OK, 45000.5},
      {[](VARIANT& v) { V_VT(&v) = VT_R4, V_R4(&v) = 0.25f; }, S_OK, 0.25},
      {[](VARIANT& v) { V_VT(&v) = VT_BSTR, V_BSTR(&v) = SysAllocString(L" 12 "); }, S_OK, 12.0},
      {[](VARIANT& v) { V_VT(&v) = VT_BSTR, V_BSTR(&v) = SysAllocString(L"twelve"); }, ErrorCode(13), 0.0},
      {[](VARIANT& v) { V_VT(&v) = VT_NULL; }, ErrorCode(13), 0.0},
      {[](VARIANT& v) { V_VT(&v) = VT_ERROR, V_ERROR(&v) = ErrorCode(2042); }, ErrorCode(13), 0.0},
  };

  auto* cells = new hosts::CellsHost;
  std::vector<hosts::CellHost*> owned;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    Var value;
    kinds[i].fill(value);
    auto* cell = new hosts::CellHost(i % 2 == 0, value);
    owned.push_back(cell);
    cells->Add(L"000!A" + std::to_wstring(i + 1), cell);
  }
  {
    ComPtr<_Formula> f = NewFormula();
    VARIANT ref = Ref(cells);
    for (size_t i = 0; i < std::size(kinds); ++i) {
      SetText(f.Get(), (L"=A" + std::to_wstring(i + 1)).c_str());
      const Result r = Calculate(f.Get(), &ref);
      CHECK_HR(r.hr, kinds[i].hr);
      if (kinds[i].hr == S_OK) CheckValue(r, kinds[i].expected);
    }
  }
  for (hosts::CellHost* cell : owned) cell->Release();
  CHECK_EQ(cells->Release(), 0u);
}

TEST(client, SheetCellsArgumentForms) {
  auto* cells = new hosts::CellsHost;
  Var four(4.0);
  auto* a1 = new hosts::CellHost(true, four);
  cells->Add(L"000!A1", a1);
  ComPtr<_Formula> f = NewFormula();
  SetText(f.Get(), L"=A1+1");

  // By value, by reference to the object, by reference to a variant.
  IDispatch* pointer = cells;
  VARIANT by_value = Ref(cells), by_ref, inner = Ref(cells), by_variant;
  V_VT(&by_ref) = VT_BYREF | VT_DISPATCH;
  V_DISPATCHREF(&by_ref) = &pointer;
  V_VT(&by_variant) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&by_variant) = &inner;
  for (VARIANT* v : {&by_value, &by_ref, &by_variant}) CheckValue(Calculate(f.Get(), v), 5.0);
  CHECK(pointer == cells);  // never written through
  CHECK_EQ(V_VT(&inner), VARTYPE(VT_DISPATCH));

  // No collection: every lookup fails. Anything else is a type mismatch.
  VARIANT nothing = Ref(nullptr), empty, number;
  VariantInit(&empty);
  V_VT(&number) = VT_I4;
  V_I4(&number) = 3;
  for (VARIANT* v : {&nothing, &empty, static_cast<VARIANT*>(nullptr)}) CheckValue(Calculate(f.Get(), v), 1.0);
  CHECK_HR(Calculate(f.Get(), &number).hr, 0x800A000D);

  // Through IDispatch, with the collection passed as a script passes a
  // variable: VT_BYREF | VT_VARIANT.
  ComPtr<IDispatch> d;
  CHECK_HR(f.As(&d), S_OK);
  Var value;
  CHECK_HR(Call(d.Get(), L"CalculateCell", {by_variant}, &value), S_OK);
  CHECK_EQ(V_VT(&value), VARTYPE(VT_R8));
  CHECK_EQ(V_R8(&value), 5.0);
  Var again;
  CHECK_HR(Call(d.Get(), L"CalculateCell", {by_value}, &again), S_OK);
  CHECK_EQ(V_R8(&again), 5.0);

  f.Reset();
  d.Reset();
  a1->Release();
  CHECK_EQ(cells->Release(), 0u);
}

TEST(client, SheetNamesResolveSheetQualifiedReferences) {
  auto* cells = new hosts::CellsHost;
  ComPtr<_Formula> f = NewFormula(), other = NewFormula();
  VARIANT ref = Ref(cells);
  const auto key_of = [&](_Formula* formula, const wchar_t* text) {
    cells->lookups.clear();
    SetText(formula, text);
    CheckValue(Calculate(formula, &ref), 0.0);
    return cells->lookups.empty() ? std::wstring() : cells->lookups.back();
  };

  SAFEARRAY* names = Strings({L"Sheet1", L"Sheet2"});
  CHECK_HR(f->put_SheetNames(&names), S_OK);
  // The component keeps its own copy.
  LONG i = 1;
  BSTR changed = SysAllocString(L"Other");
  SafeArrayPutElement(names, &i, changed);
  SysFreeString(changed);
  CHECK_EQ(key_of(f.Get(), L"=Sheet2!C3"), std::wstring(L"001!C3"));
  CHECK_EQ(key_of(f.Get(), L"=sheet2!C3"), std::wstring(L"001!C3"));
  CHECK_EQ(key_of(f.Get(), L"=Other!C3"), std::wstring(L"-001!C3"));
  // Every Formula of the thread shares the table.
  CHECK_EQ(key_of(other.Get(), L"=Sheet1!A1"), std::wstring(L"000!A1"));
  SafeArrayDestroy(names);

  // A table whose lower bound is above 0 holds no sheet 0 and no match.
  SetSheetNames(f.Get(), {L"Sheet1", L"Sheet2"}, 1);
  CHECK_EQ(key_of(f.Get(), L"=Sheet1!A1"), std::wstring(L"-001!A1"));

  // From script: a Variant() array of texts, Empty counting as "".
  ComPtr<IDispatch> d;
  CHECK_HR(f.As(&d), S_OK);
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  Var first(L"Sheet1"), third(L"Sheet3");
  LONG at = 0;
  SafeArrayPutElement(variants, &at, &first);
  at = 2;
  SafeArrayPutElement(variants, &at, &third);
  VARIANT array, by_ref;
  V_VT(&array) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&array) = variants;
  V_VT(&by_ref) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&by_ref) = &array;
  CHECK_HR(Put(d.Get(), L"SheetNames", by_ref), S_OK);
  CHECK_EQ(key_of(f.Get(), L"=Sheet3!A1"), std::wstring(L"002!A1"));
  // Any other element is a type mismatch and leaves the table as it was.
  Var number(2.0);
  at = 1;
  SafeArrayPutElement(variants, &at, &number);
  EXCEPINFO excep{};
  CHECK_HR(Put(d.Get(), L"SheetNames", by_ref, DISPATCH_PROPERTYPUT, &excep), DISP_E_EXCEPTION);
  CHECK_EQ(TakeExcep(excep), std::wstring(L"800A000D|Brindle.Formula|Type mismatch"));
  CHECK_EQ(key_of(f.Get(), L"=Sheet3!A1"), std::wstring(L"002!A1"));
  // So is a value that is not an array; two dimensions are an invalid argument.
  CHECK_HR(Put(d.Get(), L"SheetNames", number, DISPATCH_PROPERTYPUT, &excep), DISP_E_EXCEPTION);
  CHECK_HR(excep.scode, 0x800A000D);
  TakeExcep(excep);
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_BSTR, 2, bounds);
  CHECK_HR(f->put_SheetNames(&square), 0x800A0005);
  SafeArrayDestroy(square);
  SafeArrayDestroy(variants);

  // A null array empties the table.
  CHECK_HR(f->put_SheetNames(nullptr), S_OK);
  CHECK_EQ(key_of(f.Get(), L"=Sheet3!A1"), std::wstring(L"-001!A1"));
  f.Reset();
  other.Reset();
  d.Reset();
  CHECK_EQ(cells->Release(), 0u);
}
