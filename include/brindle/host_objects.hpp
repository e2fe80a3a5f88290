// Ready host objects: an extern-sheet table for a workbook whose sheet names
// are known, and a cells collection keyed without regard to case.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brindle/host.hpp"

namespace brindle {

// Hands out XTI indices for sheet spans in order of first request. Names
// resolve to sheets without regard to case, so "sheet2" and "Sheet2" share an
// entry; a reversed span is put in order. A name the workbook does not hold
// is error 5 naming it. Two empty names (a qualifier of "$" alone, whose
// answer the encoder ignores) answer 0 and create no entry.
class ExternSheetTable : public ExternSheetObject {
 public:
  // One EXTERNSHEET entry: SUPBOOK 0 (this workbook), first and last sheet.
  struct Entry {
    uint16_t supbook;
    uint16_t first;
    uint16_t last;
  };

  explicit ExternSheetTable(std::vector<std::u16string> sheetNames);
  ExternSheetTable(ExternSheetTable&&) noexcept;
  ExternSheetTable& operator=(ExternSheetTable&&) noexcept;
  ~ExternSheetTable() override;

  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override;

  const std::vector<Entry>& entries() const noexcept { return entries_; }
  const std::vector<std::u16string>& sheet_names() const noexcept { return names_; }

 private:
  uint16_t SheetNumber(std::u16string_view name);
  // The ways taken the first time, kept out of line.
  uint16_t FindSheetNumber(std::u16string_view name);
  int32_t AddSpan(uint16_t first, uint16_t last);

  struct Names;
  std::vector<std::u16string> names_;
  std::unique_ptr<Names> by_folded_name_;
  std::vector<Entry> entries_;
};

// A cell holding a fixed value.
class ValueCell : public CellObject {
 public:
  explicit ValueCell(CellValue value) : value_(std::move(value)) {}
  CellValue Value() override { return value_; }
  const CellValue* StoredValue() noexcept override { return &value_; }

 private:
  CellValue value_;
};

// Cell objects under cell keys, which match without regard to case (Unicode
// simple case folding). Where two keys fold alike, the first one added wins.
class CellTable : public CellCollection {
 public:
  CellTable();
  CellTable(CellTable&&) noexcept;
  CellTable& operator=(CellTable&&) noexcept;
  ~CellTable() override;

  // Each returns false, and changes nothing, when the key is already taken.
  bool Add(std::u16string_view key, CellValue value);
  // A cell object the caller keeps alive.
  bool AddObject(std::u16string_view key, CellObject* cell);
  // An item that is not a cell object: found, but no cell.
  bool AddNonCell(std::u16string_view key);

  CellObject* Item(std::u16string_view key) override;
  size_t size() const noexcept;

 private:
  struct Map;
  bool Insert(std::u16string_view key, CellObject* cell);

  std::unique_ptr<Map> map_;
  std::deque<ValueCell> owned_;
};

}  // namespace brindle
