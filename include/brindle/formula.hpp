// One formula cell: its properties, its FORMULA record and its value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/error.hpp"
#include "brindle/host.hpp"
#include "brindle/value.hpp"

namespace brindle {

// The formula language a Formula compiles. Spec, the default, is the
// language of numbers, + - * / ^, references and SUM, AVERAGE and COUNT of
// one area, compiled without a syntax check. Full is the language of cell
// formulas as spreadsheet programs accept them (every operator, strings,
// Booleans, errors, arrays, defined names and the whole BIFF8 function
// table), compiled to the tokens they write, or failing with error 5 and the
// position of the fault.
enum class Language : uint8_t { Spec, Full };

// Formula::LookupLimit's default: no limit on the cell lookups of an
// evaluation.
inline constexpr uint64_t kNoLookupLimit = UINT64_MAX;

// The longest FORMULA record Serialize writes in the default language: the
// 24 bytes of record head and cell fields, and at most 8,120 bytes of cce
// and tokens. Its record length (8,140) is within BIFF8's limit, so it needs
// no CONTINUE record.
inline constexpr size_t kMaxRecordSize = 8144;

// A host creates one Formula per formula cell, sets its properties (any
// order, any number of times; nothing is validated) and calls Serialize
// and/or CalculateCell. Every failure throws brindle::Error and leaves the
// object as it was; an allocation that fails is error 7.
//
// A host object called by an operation (XtiIndex, a cell's Value, a names
// lookup) may call back into the same Formula: set any property, or run
// another operation, which reads the properties as they are then. The
// running operation goes on with the text, host objects and fields it
// started with; a host object replaced meanwhile is released when the
// outermost operation on the object ends, and the object then holds what
// the last setter left. Assigning to the Formula or destroying it while an
// operation runs is not allowed, and one Formula is for one thread at a time.
class Formula {
 public:
  // The formula text, "=A1*2". The UTF-8 overload raises error 5 for
  // invalid UTF-8 and then keeps the previous text.
  void formulaString(std::u16string_view vData);
  void formulaString(std::string_view vData);
  // The formula text without a copy: until the text is next set, Serialize
  // and CalculateCell read the caller's string itself, as it is at each call,
  // so it must stay alive until then, and alive and unchanged while an
  // operation that started with it runs.
  void formulaStringView(const std::u16string& vData) noexcept { text_.read = &vData; }
  void formulaStringView(const std::u16string&&) = delete;  // a temporary would be gone
  void row(int16_t vData) noexcept { row_ = vData; }
  void Column(int16_t vData) noexcept { column_ = vData; }
  void CellStyle(int16_t vData) noexcept { cell_style_ = vData; }
  // The cached result, stored bit for bit.
  void result(double vData) noexcept { result_ = vData; }
  void Flags(int16_t vData) noexcept { flags_ = vData; }
  // The number of the sheet that holds the formula.
  void ThisSheetNumber(int16_t vData) noexcept { this_sheet_ = vData; }
  // Replaces the calling thread's sheet-name table, shared by every Formula
  // of the thread, with a copy of the names; `lowerBound` is the sheet number
  // of the first. The table outlives the objects.
  void SheetNames(std::span<const std::u16string> vData, int32_t lowerBound = 0);
  void SheetNames(std::span<const std::u16string_view> vData, int32_t lowerBound = 0);
  void SheetNames(std::span<const std::string> vData, int32_t lowerBound = 0);
  // The extern-sheet object for sheet-qualified references; may be empty.
  // Set from a host callback while an operation runs, the old object is kept
  // until the operation ends (error 7 when that fails for want of memory).
  void ExternSheet(std::shared_ptr<ExternSheetObject> vData);
  // The language of the formula text; Language::Spec by default.
  void Language(brindle::Language vData) noexcept { language_ = vData; }
  // The defined names a full-language formula may use; may be empty (then
  // every name is unknown). The default language does not use it. Kept as
  // ExternSheet keeps its object.
  void Names(std::shared_ptr<NamesObject> vData);

  // Writes a ptgParen token after each parenthesised group and after a right
  // operand of "^" that is itself a "^", so that spreadsheet programs show
  // text that means what the tokens compute. Off by default. The full
  // language always writes ptgParen after each parenthesised group, as
  // spreadsheet programs do.
  void DisplayParentheses(bool on) noexcept { display_parens_ = on; }

  // The number of cell lookups one CalculateCell may make (kNoLookupLimit by
  // default). The lookup past it ends the evaluation at once with error 9,
  // "lookup limit reached", which no function turns into Empty.
  void LookupLimit(uint64_t vData) noexcept { lookup_limit_ = vData; }

  // The complete FORMULA record (type 0x0006): header, cell fields, cce,
  // rgce, and (full language) the data of array constants after rgce.
  std::vector<uint8_t> Serialize() const;
  // The same record written into `out`, which must have room for
  // kMaxRecordSize bytes (error 9 otherwise, before anything is done);
  // returns its length. A full-language record that does not fit is error
  // 9 too. After a failure the bytes of `out` are unspecified.
  size_t Serialize(std::span<uint8_t> out) const;

  // The formula's value from the host's cells (null: a collection where every
  // lookup fails): a double, or Empty (std::nullopt).
  CalcResult CalculateCell(CellCollection* sheetCells) const;
  CalcResult CalculateCell(CellCollection& sheetCells) const { return CalculateCell(&sheetCells); }

  // The value of the formula text read in the full language, whatever
  // Language says, as spreadsheet programs compute it: a number, text,
  // Boolean or error value, or the function that is not computed. The cells
  // come by position (null: every cell is empty) or from a key-based
  // collection; the formula stands in sheet ThisSheetNumber, row `row` and
  // column `Column` (a row past 32,767 given by its 16-bit pattern). A fault
  // of the text raises error 5 as Serialize does, a host's error passes
  // through, and LookupLimit bounds the cells read (error 9). The compiled
  // text is kept for the next call; a Formula is not for evaluating from
  // several threads at once.
  Outcome Evaluate(CellGrid* cells) const;
  Outcome Evaluate(CellCollection* sheetCells) const;
  Outcome Evaluate(CellGrid& cells) const { return Evaluate(&cells); }
  Outcome Evaluate(CellCollection& sheetCells) const { return Evaluate(&sheetCells); }
  // The date and time TODAY and NOW read, as a serial of the 1900 date
  // count (45306.5 is noon on 15 January 2024); none, the default: the
  // system's local time.
  void Now(std::optional<double> vData) noexcept { now_ = vData; }

 private:
  // One operation, from its start to its end (formula/operation.hpp).
  class Operation;
  // The operations running on the object, and the texts and host objects
  // replaced while they ran. A copy of the object starts with none.
  struct Running {
    static constexpr uint8_t kText = 1, kSheets = 2, kNames = 4;
    uint32_t count = 0;
    // Of kText, kSheets and kNames, those set since the last operation
    // started: no operation has read them.
    uint8_t unread = 0;
    std::vector<std::shared_ptr<const void>> kept;

    Running() = default;
    Running(const Running&) noexcept {}
    Running& operator=(const Running&) noexcept { return *this; }
    // Whether a running operation may read what is set now. What no
    // operation has read needs no keeping.
    bool MayBeRead(uint8_t what) const noexcept { return count != 0 && (unread & what) == 0; }
    // Moves the owner's object into `kept`; on failure the owner keeps it.
    template <typename Owner>
    void Keep(Owner& owner) {
      kept.reserve(kept.size() + 1);
      kept.emplace_back(std::move(owner));
    }
    void Release() noexcept;
  };
  // The text: one the object owns, or the caller's string
  // (formulaStringView). The owned text is `local` until a text is set
  // while an operation may read it; that one goes to a block of its own,
  // `spill`, and so does the next, with the block before it kept, until the
  // text is set again with no operation running.
  struct TextSource {
    std::u16string local;
    std::unique_ptr<std::u16string> spill;
    const std::u16string* read = &local;  // the owned text or the caller's string

    TextSource() noexcept = default;
    TextSource(const TextSource& other) : local(other.owned()), read(other.ReadsOwned() ? &local : other.read) {}
    TextSource(TextSource&& other) noexcept
        : local(std::move(other.owned())), read(other.ReadsOwned() ? &local : other.read) {
      other.read = &other.owned();
    }
    TextSource& operator=(const TextSource& other) {
      if (this != &other) *this = TextSource(other);
      return *this;
    }
    TextSource& operator=(TextSource&& other) noexcept {
      if (this == &other) return *this;
      const bool owned_read = other.ReadsOwned();
      local = std::move(other.owned());
      spill.reset();
      read = owned_read ? &local : other.read;
      other.read = &other.owned();
      return *this;
    }
    std::u16string& owned() noexcept { return spill ? *spill : local; }
    const std::u16string& owned() const noexcept { return spill ? *spill : local; }
    bool ReadsOwned() const noexcept { return read == &owned(); }
  };
  // The text an operation reads; an operation takes it once, at its start.
  const std::u16string& Text() const noexcept { return *text_.read; }
  // Sets the owned text while an operation runs: in a new block if the
  // operation may read the old one, which is kept.
  void SetText(std::u16string&& text);
  // The record into `out`, 8,160 bytes: the head, then the expression and
  // room to copy a token at once; returns its length.
  size_t WriteRecord(uint8_t* out) const;
  CalcResult Calculate(CellCollection* sheetCells) const;
  // cce followed by rgce, written into `out` (8,136 bytes: the 8,120 of the
  // expression and room to copy a token at once); returns the length.
  size_t SerializeExpression(uint8_t* out) const;
  // The full-language record into `record`, or (null) into `out`, error 9
  // when it does not fit there; returns its length.
  size_t SerializeFull(std::span<uint8_t> out, std::vector<uint8_t>* record) const;
  // The compiled full-language text of the last Evaluate, and what it was
  // compiled for; replaced whole, never changed in place.
  struct FullCache;
  std::shared_ptr<const FullCache> FullExpression() const;

  TextSource text_;
  std::shared_ptr<ExternSheetObject> extern_sheet_;
  std::shared_ptr<NamesObject> names_;
  brindle::Language language_ = brindle::Language::Spec;
  int16_t this_sheet_ = 0;
  int16_t row_ = 0;
  int16_t column_ = 0;
  int16_t cell_style_ = 0;
  double result_ = 0.0;
  int16_t flags_ = 0;
  bool display_parens_ = false;
  uint64_t lookup_limit_ = kNoLookupLimit;
  std::optional<double> now_;
  mutable std::shared_ptr<const FullCache> full_cache_;
  mutable Running running_;
};

}  // namespace brindle
