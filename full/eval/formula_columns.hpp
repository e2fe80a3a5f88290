// Where a workbook calculation's formulas stand: per sheet and column, their
// rows in order, and which of them have no result yet. One cell is found in
// logarithmic time; the formulas without a result in a run of rows are found
// in time proportional to their number, those with one being skipped over
// (each finished formula joins the run after it, as in a union-find).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace brindle::full {

class FormulaColumns {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Column {
    std::vector<uint16_t> rows;  // in increasing order
    std::vector<uint32_t> ids;   // the formula of each row
    // Union-find over the rows: from index i, the first index at or after i
    // whose formula has no result (rows.size() for none). Made by Seal.
    std::vector<uint32_t> next;
    std::map<uint16_t, uint32_t> late;  // added out of order, until Seal
    std::set<uint16_t> not_computed;    // rows whose formula is not computed
  };

  // Adds formula `id` (numbered from 0 in the order added) at a cell (sheet
  // >= 0, column < 256); false, adding
  // nothing, when the cell has one already.
  bool Add(int16_t sheet, uint16_t row, uint16_t column, uint32_t id);
  // Puts the formulas added out of order in place and marks every formula
  // as without a result. Once, after the last Add.
  void Seal();

  Column* Of(int16_t sheet, uint16_t column) noexcept {
    const auto s = static_cast<size_t>(sheet);
    if (sheet < 0 || s >= slots_.size() || slots_[s].empty() || column > 255) return nullptr;
    const uint32_t slot = slots_[s][column];
    return slot == kNone ? nullptr : &columns_[slot];
  }
  // The formula at a row of the column, or kNone.
  static uint32_t At(const Column& c, uint16_t row) noexcept;
  // The formula `id` has its result (after Seal).
  void Finished(uint32_t id) noexcept;
  // Calls fn(id) for each formula without a result in rows first..last.
  template <typename F>
  static void ForEachWaiting(Column& c, uint16_t first, uint16_t last, F&& fn) {
    for (uint32_t i = Next(c, LowerBound(c, first)); i < c.rows.size() && c.rows[i] <= last; i = Next(c, i + 1))
      fn(c.ids[i]);
  }
  // The formulas, sheet by sheet, column by column, top to bottom.
  std::vector<uint32_t> Order() const;

 private:
  static uint32_t LowerBound(const Column& c, uint16_t row) noexcept;
  static uint32_t Next(Column& c, uint32_t i) noexcept;

  std::vector<std::vector<uint32_t>> slots_;  // per sheet: 256 indexes into columns_, or none
  std::vector<Column> columns_;
  struct Place {
    uint32_t column;  // into columns_
    uint32_t index;   // into its rows
  };
  std::vector<Place> places_;  // by formula id, made by Seal
};

}  // namespace brindle::full
