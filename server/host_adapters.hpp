// The host's COM objects as the library's host interfaces: the Corvid
// interfaces when an object offers them, late binding by name otherwise.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <optional>

#include "brindle/host.hpp"
#include "brindle/value.hpp"
#include "server/com_util.hpp"
#include "server/generated_headers.hpp"

namespace brindle::com {

// A cell's VARIANT as a CellValue: Empty, numbers (integers as int64),
// Boolean, text and dates keep their kind; Null, error values, objects and
// arrays become OtherValue.
CellValue ToCellValue(const VARIANT& value);

// The extern-sheet object for `object` (null gives null). An object with
// neither the Corvid interface nor IDispatch is error 13.
std::shared_ptr<ExternSheetObject> MakeExternSheet(IUnknown* object);

// The host's sheetCells collection, called through IDispatch (Item by name,
// else the default member). A failed lookup is no cell.
class CellCollectionAdapter final : public CellCollection {
 public:
  explicit CellCollectionAdapter(IDispatch* collection) noexcept : collection_(collection) {}

  // The cell stays valid until the next call.
  CellObject* Item(std::u16string_view key) override;

 private:
  class ItemCell final : public CellObject {
   public:
    CellValue Value() override;
    ComPtr<::Cell> early;
    ComPtr<IDispatch> late;
    DISPID value_id = DISPID_UNKNOWN;
  };

  ComPtr<IDispatch> collection_;
  std::optional<DISPID> item_id_;
  ItemCell cell_;
};

}  // namespace brindle::com
