#include "cli/batch_hosts.hpp"

#include "brindle/error.hpp"

namespace brindle::cli {

TextSpan TextPool::Add(std::u16string_view s) {
  const TextSpan span{text_.size(), s.size()};
  text_.append(s);
  return span;
}

void BatchExternSheet::Reset(Mode mode) noexcept {
  mode_ = mode;
  pool_.clear();
  calls_.clear();
  entries_.clear();
}

const BatchExternSheet::Entry* BatchExternSheet::Find(std::u16string_view first,
                                                      std::u16string_view last) const noexcept {
  for (const Entry& entry : entries_)
    if (pool_[entry.span.first] == first && pool_[entry.span.last] == last) return &entry;
  return nullptr;
}

void BatchExternSheet::List(std::u16string_view first, std::u16string_view last, int32_t index) {
  if (Find(first, last) != nullptr) return;
  entries_.push_back({{pool_.Add(first), pool_.Add(last)}, index});
}

int32_t BatchExternSheet::XtiIndex(std::u16string_view first, std::u16string_view last) {
  const Span call{pool_.Add(first), pool_.Add(last)};
  calls_.push_back(call);
  if (const Entry* entry = Find(first, last)) return entry->index;
  if (mode_ == Mode::kListed) throw Error(ErrorNumber::InvalidArgument);
  const auto index = static_cast<int32_t>(entries_.size());
  entries_.push_back({call, index});
  return index;
}

void TracingCells::Reset(CellCollection* cells, bool trace) noexcept {
  cells_ = cells;
  trace_ = trace;
  pool_.clear();
  lookups_.clear();
}

CellObject* TracingCells::Item(std::u16string_view key) {
  if (trace_) lookups_.push_back(pool_.Add(key));
  return cells_ != nullptr ? cells_->Item(key) : nullptr;
}

}  // namespace brindle::cli
