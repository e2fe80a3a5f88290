// A compiled full-language formula: operations in reverse Polish order, each
// resolved to what it writes and computes (its token class, number, text,
// reference fields, function and argument count, the jumps of IF and
// CHOOSE), with the BIFF8 bytes of its tokens. Both back ends read it: the
// token writer completes those bytes, asking the extern-sheet object for the
// XTI index of each sheet span; the evaluator runs the operations, finding
// the sheets by name in the sheet-name table.
//
// Operations follow the order of the tokens exactly, one token per
// operation (a Call may be tAttrSum, SUM of one argument), and tAttrVolatile
// comes first when `is_volatile` is set.
//
// IF and CHOOSE keep the jump structure of their tokens. For
// IF(c, t, f):  c  If  t  Skip  f  Skip  Call(IF, 3)
// for IF(c, t): c  If  t  Skip  Call(IF, 2)
// and for CHOOSE(i, a, b): i  Choose  a  Skip  b  Skip  Call(CHOOSE, 3).
//   If      `target`: the first operation of the false branch; for IF
//           without one, the IF Call itself.
//   Skip    `target`: the operation after the IF or CHOOSE Call (the Call is
//           jumped over).
//   Choose  jumps[`target` + k] (k from 0 to count - 1): the first operation
//           of choice k + 1; jumps[`target` + count]: the CHOOSE Call, for an
//           index out of range.
// An evaluator may follow the jumps (the Call of IF is then reached only for
// a false condition without a false branch, and that of CHOOSE only for an
// index out of range), or skip If, Choose and Skip and evaluate every
// argument before the Call.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biff/ptg.hpp"
#include "full/functions/function.hpp"

namespace brindle::full {

// A piece of Program::text.
struct TextSpan {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One cell of a reference as written: 0-based row and column, and whether
// each part is relative (written without "$").
struct CellField {
  uint16_t row = 0;        // 0 to 65,535
  uint16_t column = 0;     // 0 to 255
  bool row_relative = true;
  bool column_relative = true;
};

// A cell (ptgRef, ptgRef3d) or an area (ptgArea, ptgArea3d). Whole columns
// "A:C" are the area A$1:C$65536 and whole rows "1:3" the area $A1:$IV3, as
// BIFF8 stores them.
struct Reference {
  CellField first;
  CellField last;          // the same as first for a cell
  bool area = false;
  bool has_sheets = false; // qualified by a sheet or a span of sheets
  TextSpan first_sheet;    // the names as written, unquoted ("My Sheet", "O'Brien")
  TextSpan last_sheet;     // the same as first_sheet for one sheet
};

// One value of an array constant.
struct ArrayItem {
  enum class Kind : uint8_t { Number, String, Boolean, Error };
  Kind kind = Kind::Number;
  uint8_t code = 0;        // Boolean: 0 or 1; Error: the error code
  double number = 0;
  TextSpan text;           // String
};

// An array constant: rows x columns items, row by row, from
// Program::array_items[first].
struct ArrayConstant {
  uint16_t rows = 0;
  uint16_t columns = 0;
  uint32_t first = 0;
};

enum class OpKind : uint8_t {
  Number,     // `number`; written as ptgInt when an integer from 0 to 65,535, else ptgNum
  String,     // `text` (ptgStr)
  Boolean,    // `code`: 0 or 1 (ptgBool)
  Error,      // `code`: the error code (ptgErr)
  Missing,    // an empty argument (ptgMissArg)
  Array,      // arrays[`target`] (ptgArray)
  Reference,  // references[`target`]
  Name,       // `target`: the defined name's 1-based index; `text`: the name as written (ptgName)
  Unary,      // `code`: kPtgUplus, kPtgUminus or kPtgPercent
  Binary,     // `code`: kPtgAdd to kPtgRange
  Paren,      // parentheses written around the value above: nothing to compute; `target`: the
              // operation inside them and any parentheses within
  Call,       // `function` with `count` arguments (ptgFunc, ptgFuncVar, tAttrSum)
  UserCall,   // a call through the Name operation before its `count` arguments (ptgFuncVar 255)
  If,         // tAttrIf, see above
  Choose,     // tAttrChoose with `count` choices, see above
  Skip,       // tAttrSkip, see above
};

struct Op {
  Op() noexcept : number(0) {}
  Op(OpKind k, uint32_t at, size_t token_size) noexcept
      : kind(k), size(static_cast<uint16_t>(token_size)), position(at), number(0) {}

  OpKind kind = OpKind::Number;
  // The class written for Array, Reference, Name, Call and UserCall; Value
  // for the others.
  biff::PtgClass cls = biff::PtgClass::Value;
  uint8_t code = 0;
  // For the compiler, which may give the operation another class when an
  // operator after it takes it: the class of what it gives (a Call's
  // function's result), 0 for an operation that has none; and the bits of
  // its token's first byte that hold cls (none for tAttrSum).
  ArgClass own = ArgClass{};
  uint16_t count = 0;
  uint16_t size = 0;      // the bytes of its token
  uint32_t target = 0;
  uint32_t position = 0;  // where the operation's text starts, in UTF-16 units of the formula
  uint32_t offset = 0;    // where its token starts in Program::rgce
  uint8_t class_bits = 0;
  union {
    double number;                 // Number
    TextSpan text;                 // String, Name
    const FunctionInfo* function;  // Call
  };
};

// Bytes that grow at their end. Up to kSlack bytes past the room Extend
// gives may be written too (they are allocated past the capacity, and are
// not kept), so that a token can be stored in whole words.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const Bytes& other) { *this = other; }
  Bytes(Bytes&&) noexcept = default;
  Bytes& operator=(const Bytes& other) {
    if (this != &other) {
      size_ = 0;
      if (other.size_ != 0) std::memcpy(Extend(other.size_), other.data(), other.size_);
    }
    return *this;
  }
  Bytes& operator=(Bytes&&) noexcept = default;

  static constexpr size_t kSlack = 16;

  // Room for `n` more bytes at the end (not set); for n > 0, kSlack more
  // may be written.
  uint8_t* Extend(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    uint8_t* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  // The same within room Reserve kept: no test of the capacity.
  uint8_t* ExtendReserved(size_t n) noexcept {
    assert(capacity_ - size_ >= n);
    uint8_t* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  // Room for at least `n` bytes in all.
  void Reserve(size_t n) {
    if (capacity_ < n) [[unlikely]] Grow(n - size_);
  }
  // Room for `n` bytes at `at` (not set), the bytes from there moved up.
  uint8_t* Insert(size_t at, size_t n) {
    Extend(n);
    std::memmove(data_.get() + at + n, data_.get() + at, size_ - n - at);
    return data_.get() + at;
  }
  uint8_t& operator[](size_t i) noexcept { return data_[i]; }
  const uint8_t* data() const noexcept { return data_.get(); }
  size_t size() const noexcept { return size_; }
  void clear() noexcept { size_ = 0; }

 private:
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t capacity = std::max({capacity_ * 2, size_ + n, size_t{256}});
    std::unique_ptr<uint8_t[]> data = std::make_unique_for_overwrite<uint8_t[]>(capacity + kSlack);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The operations of a program: a growing array like std::vector's, but
// with room that can be kept ahead (Reserve) and then filled without a
// test of the capacity (AddReserved), as the compiler does for each token.
class OpList {
 public:
  OpList() = default;
  OpList(const OpList& other) { *this = other; }
  OpList(OpList&& other) noexcept { *this = std::move(other); }
  OpList& operator=(const OpList& other) {
    if (this != &other) {
      size_ = 0;
      Reserve(other.size_);
      if (other.size_ != 0) std::memcpy(static_cast<void*>(data_.get()), other.data(), other.size_ * sizeof(Op));
      size_ = other.size_;
    }
    return *this;
  }
  OpList& operator=(OpList&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  // Room for at least `n` operations in all.
  void Reserve(size_t n) {
    if (capacity_ < n) [[unlikely]] Grow(n);
  }
  // Adds `op` in room Reserve kept; its index.
  uint32_t AddReserved(const Op& op) noexcept {
    assert(size_ < capacity_);
    // Assigned, not copied as bytes: the compiler then writes the fields in
    // place, and knows the stores change no other kind of object.
    data_[size_] = op;
    return static_cast<uint32_t>(size_++);
  }
  void push_back(const Op& op) {
    Reserve(size_ + 1);
    AddReserved(op);
  }
  void clear() noexcept { size_ = 0; }

  size_t size() const noexcept { return size_; }
  size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  Op& operator[](size_t i) noexcept { return data_[i]; }
  const Op& operator[](size_t i) const noexcept { return data_[i]; }
  Op& back() noexcept { return data_[size_ - 1]; }
  const Op& back() const noexcept { return data_[size_ - 1]; }
  Op* data() noexcept { return data_.get(); }
  const Op* data() const noexcept { return data_.get(); }
  Op* begin() noexcept { return data_.get(); }
  Op* end() noexcept { return data_.get() + size_; }
  const Op* begin() const noexcept { return data_.get(); }
  const Op* end() const noexcept { return data_.get() + size_; }
  std::reverse_iterator<const Op*> rbegin() const noexcept { return std::reverse_iterator<const Op*>(end()); }
  std::reverse_iterator<const Op*> rend() const noexcept { return std::reverse_iterator<const Op*>(begin()); }

 private:
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t capacity = std::max({capacity_ * 2, n, size_t{64}});
    std::unique_ptr<Op[]> data = std::make_unique_for_overwrite<Op[]>(capacity);
    if (size_ != 0) std::memcpy(static_cast<void*>(data.get()), data_.get(), size_ * sizeof(Op));
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<Op[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Indices of operations, each added without a branch on whether it is kept:
// it is written into room kept ahead either way, and counted only when kept.
class OpIndexes {
 public:
  void AddIf(bool keep, uint32_t i) {
    if (size_ == slots_.size()) [[unlikely]] Grow();
    slots_[size_] = i;
    size_ += keep;
  }
  const uint32_t* begin() const noexcept { return slots_.data(); }
  const uint32_t* end() const noexcept { return slots_.data() + size_; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  uint32_t operator[](size_t k) const noexcept { return slots_[k]; }
  void clear() noexcept { size_ = 0; }

 private:
  [[gnu::noinline]] void Grow() { slots_.resize(std::max<size_t>(16, slots_.size() * 2)); }

  std::vector<uint32_t> slots_;  // the first size_ kept, the rest room
  size_t size_ = 0;
};

struct Program {
  OpList ops;
  std::vector<Reference> references;
  std::vector<ArrayConstant> arrays;
  std::vector<ArrayItem> array_items;
  std::vector<uint32_t> jumps;
  std::u16string text;       // the characters of every TextSpan
  bool is_volatile = false;  // a volatile function is called
  // The tokens as the compiler writes them, each operation's at its offset:
  // rgce but for tAttrVolatile first and the XTI index of each 3-D
  // reference, which only the writer asks for; and the data of the array
  // constants, which follows rgce in the record.
  Bytes rgce;
  Bytes extra;
  OpIndexes sheet_references;  // the Reference operations of 3-D references, in order

  // A span AddText gave (no test of its bounds).
  std::u16string_view Text(TextSpan span) const noexcept {
    assert(size_t{span.offset} + span.length <= text.size());
    return std::u16string_view(text.data() + span.offset, span.length);
  }
  TextSpan AddText(std::u16string_view s) {
    const TextSpan span{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(s.size())};
    text.append(s);
    return span;
  }
  // Empties the program and keeps its memory.
  void clear() noexcept {
    ops.clear();
    references.clear();
    arrays.clear();
    array_items.clear();
    jumps.clear();
    text.clear();
    is_volatile = false;
    rgce.clear();
    extra.clear();
    sheet_references.clear();
  }
};

}  // namespace brindle::full
