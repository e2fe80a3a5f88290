// A thread's working memory for one kind of operation, kept from call to
// call so that the operation allocates nothing once it has warmed up. A host
// object may call back into the same kind of operation on the same thread
// while the memory is in use: that nested call gets fresh memory of its own.
#pragma once

#include <optional>

namespace brindle {

// `Tag` tells apart operations that keep memory of the same type.
template <class T, class Tag = T>
class ThreadScratch {
 public:
  ThreadScratch() : scratch_(in_use_ ? local_.emplace() : shared_), was_(in_use_) { in_use_ = true; }
  ~ThreadScratch() { in_use_ = was_; }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;

  T& operator*() noexcept { return scratch_; }
  T* operator->() noexcept { return &scratch_; }

 private:
  static inline thread_local T shared_;
  static inline thread_local bool in_use_ = false;
  std::optional<T> local_;  // made only for a nested call
  T& scratch_;
  bool was_;
};

}  // namespace brindle
