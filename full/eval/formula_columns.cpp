#include "full/eval/formula_columns.hpp"

#include <algorithm>
#include <numeric>

namespace brindle::full {

bool FormulaColumns::Add(int16_t sheet, uint16_t row, uint16_t column, uint32_t id) {
  const auto s = static_cast<size_t>(sheet);
  if (s >= slots_.size()) slots_.resize(s + 1);
  if (slots_[s].empty()) slots_[s].assign(256, kNone);
  uint32_t& slot = slots_[s][column];
  if (slot == kNone) {
    slot = static_cast<uint32_t>(columns_.size());
    columns_.emplace_back();
  }
  Column& c = columns_[slot];
  if (c.rows.empty() || row > c.rows.back()) {
    c.rows.push_back(row);
    c.ids.push_back(id);
    return true;
  }
  if (At(c, row) != kNone) return false;
  return c.late.emplace(row, id).second;
}

uint32_t FormulaColumns::LowerBound(const Column& c, uint16_t row) noexcept {
  return static_cast<uint32_t>(std::lower_bound(c.rows.begin(), c.rows.end(), row) - c.rows.begin());
}

uint32_t FormulaColumns::At(const Column& c, uint16_t row) noexcept {
  const uint32_t i = LowerBound(c, row);
  if (i < c.rows.size() && c.rows[i] == row) return c.ids[i];
  const auto late = c.late.find(row);
  return late == c.late.end() ? kNone : late->second;
}

void FormulaColumns::Seal() {
  size_t count = 0;
  for (Column& c : columns_) {
    if (!c.late.empty()) {
      std::vector<std::pair<uint16_t, uint32_t>> all;
      all.reserve(c.rows.size() + c.late.size());
      for (size_t i = 0; i < c.rows.size(); ++i) all.emplace_back(c.rows[i], c.ids[i]);
      all.insert(all.end(), c.late.begin(), c.late.end());
      std::sort(all.begin(), all.end());
      c.rows.resize(all.size());
      c.ids.resize(all.size());
      for (size_t i = 0; i < all.size(); ++i) {
        c.rows[i] = all[i].first;
        c.ids[i] = all[i].second;
      }
      c.late.clear();
    }
    c.next.resize(c.rows.size() + 1);
    std::iota(c.next.begin(), c.next.end(), 0u);
    count += c.ids.size();
  }
  places_.assign(count, {kNone, 0});
  for (size_t k = 0; k < columns_.size(); ++k)
    for (size_t i = 0; i < columns_[k].ids.size(); ++i)
      if (columns_[k].ids[i] < count) places_[columns_[k].ids[i]] = {static_cast<uint32_t>(k), static_cast<uint32_t>(i)};
}

uint32_t FormulaColumns::Next(Column& c, uint32_t i) noexcept {
  // Path halving: each step points a row two steps on.
  while (c.next[i] != i) {
    c.next[i] = c.next[c.next[i]];
    i = c.next[i];
  }
  return i;
}

void FormulaColumns::Finished(uint32_t id) noexcept {
  if (id >= places_.size() || places_[id].column == kNone) return;
  Column& c = columns_[places_[id].column];
  c.next[places_[id].index] = places_[id].index + 1;
}

std::vector<uint32_t> FormulaColumns::Order() const {
  std::vector<uint32_t> order;
  order.reserve(places_.size());
  for (const auto& sheet : slots_)
    for (const uint32_t slot : sheet)
      if (slot != kNone) order.insert(order.end(), columns_[slot].ids.begin(), columns_[slot].ids.end());
  return order;
}

}  // namespace brindle::full
