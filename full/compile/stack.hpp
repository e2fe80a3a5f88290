// A growing array of trivially copyable values, for the compiler's working
// memory: emptied and cut back by setting its size, without the branch on
// whether it holds anything that std::vector's clear takes (which, on which
// formula came before, predicts badly).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace brindle::full {

template <class T>
class Stack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  Stack() = default;
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;
  ~Stack() {
    if (data_ != nullptr) std::allocator<T>().deallocate(data_, capacity_);
  }

  void push_back(const T& value) {
    if (size_ == capacity_) [[unlikely]] Grow();
    std::construct_at(data_ + size_, value);
    ++size_;
  }
  // Keeps the first `n` values (n at most size()).
  void Truncate(size_t n) noexcept { size_ = n; }
  void clear() noexcept { size_ = 0; }

  size_t size() const noexcept { return size_; }
  T& operator[](size_t i) noexcept { return data_[i]; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }

 private:
  [[gnu::noinline]] void Grow() {
    const size_t capacity = std::max<size_t>(16, capacity_ * 2);
    T* data = std::allocator<T>().allocate(capacity);
    if (data_ != nullptr) {
      std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
      std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = data;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace brindle::full
