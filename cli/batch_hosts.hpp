// The host objects a batch line runs against: an extern-sheet object that
// answers from the line's own list (or numbers new spans itself) and records
// every call, and a cells collection that records every key looked up. Both
// are reused from line to line; their text lives in one buffer each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/host.hpp"

namespace brindle::cli {

// A piece of a text buffer.
struct TextSpan {
  size_t offset;
  size_t length;
};

// Appends text to a buffer and remembers where it went.
class TextPool {
 public:
  void clear() noexcept { text_.clear(); }
  TextSpan Add(std::u16string_view s);
  std::u16string_view operator[](TextSpan span) const noexcept {
    return std::u16string_view(text_).substr(span.offset, span.length);
  }

 private:
  std::u16string text_;
};

class BatchExternSheet : public ExternSheetObject {
 public:
  enum class Mode {
    kAuto,    // each new (first, last) pair gets the next index from 0
    kListed,  // answers from the listed triples; a pair not listed is error 5
  };

  // Starts a line: no calls, no entries.
  void Reset(Mode mode) noexcept;
  // Lists a span for kListed; a pair listed before keeps its first index.
  void List(std::u16string_view first, std::u16string_view last, int32_t index);

  int32_t XtiIndex(std::u16string_view first, std::u16string_view last) override;

  size_t call_count() const noexcept { return calls_.size(); }
  std::u16string_view call_first(size_t i) const noexcept { return pool_[calls_[i].first]; }
  std::u16string_view call_last(size_t i) const noexcept { return pool_[calls_[i].last]; }

 private:
  struct Span {
    TextSpan first;
    TextSpan last;
  };
  struct Entry {
    Span span;
    int32_t index;
  };

  const Entry* Find(std::u16string_view first, std::u16string_view last) const noexcept;

  Mode mode_ = Mode::kAuto;
  TextPool pool_;
  std::vector<Span> calls_;
  std::vector<Entry> entries_;
};

// Passes every lookup on to the line's cells (none: every lookup fails) and,
// when tracing, records the key.
class TracingCells : public CellCollection {
 public:
  void Reset(CellCollection* cells, bool trace) noexcept;

  CellObject* Item(std::u16string_view key) override;

  size_t lookup_count() const noexcept { return lookups_.size(); }
  std::u16string_view lookup(size_t i) const noexcept { return pool_[lookups_[i]]; }

 private:
  CellCollection* cells_ = nullptr;
  bool trace_ = false;
  TextPool pool_;
  std::vector<TextSpan> lookups_;
};

}  // namespace brindle::cli
