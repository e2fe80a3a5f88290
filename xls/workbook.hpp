// A BIFF8 workbook made from sheets of numbers, texts and formulas: every
// formula compiled with Serialize, checked, and given its CalculateCell value
// as the cached result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brindle/host_objects.hpp"
#include "xls/evaluation.hpp"
#include "xls/sheet.hpp"

namespace brindle::xls {

struct WorkbookOptions {
  bool display_parens = true;  // ptgParen tokens, so programs show what the tokens compute
  bool keep_going = false;     // write a malformed formula as text instead of failing
};

// The cell XF every cell uses: the first after the 15 style XFs.
inline constexpr uint16_t kCellXf = 15;
// FORMULA option flags: calculate on open.
inline constexpr uint16_t kFormulaFlags = 0x0002;

// One formula cell as written.
struct CompiledFormula {
  uint16_t sheet;
  const InputCell* input;
  FormulaCell* cell;
  std::vector<uint8_t> record;  // the FORMULA record, cached result included
};

using Reporter = std::function<void(const std::string& message)>;
// Called now and then while compiling ("compiling") and computing ("computing").
using Progress = std::function<void(const char* phase, size_t done, size_t total)>;

// BIFF8 error codes of a CalculateCell error number: 11 #DIV/0!, 5 and 13
// #VALUE!, 6 and 9 #NUM!, any other #N/A.
uint8_t BiffErrorCode(int32_t number) noexcept;
const char* BiffErrorName(uint8_t code) noexcept;
// The 8 bytes of a FORMULA record's cached result, as the double whose bits
// they are: a number, the empty-string result for Empty, or an error.
double CachedResult(const FormulaValue& value);
// "Sheet2" or "Sheet1:Sheet3" for an XTI index of the table; empty text for
// an index the table does not hold.
std::string SheetSpanText(const ExternSheetTable& table, uint16_t xti);
// "error 11 (Division by zero)".
std::string ErrorText(const Error& e);

class Workbook {
 public:
  // Checks the sheet names (BIFF8 rules, unique without regard to case) and
  // makes them the thread's sheet-name table. A Failure names the source.
  explicit Workbook(std::vector<InputSheet> sheets, WorkbookOptions options = {});
  ~Workbook();

  // Compiles every formula, stopping at the first Serialize error or
  // malformed expression (unless keep_going), computes every value and
  // builds the records. `warn` hears of cached errors and of formulas
  // written as text.
  void Compile(const Reporter& warn, const Progress& progress = {});
  // The BIFF8 Workbook stream, after Compile.
  std::vector<uint8_t> Stream() const;

  // For computing formulas over the cells without writing a workbook.
  void LoadCells();
  FormulaValue Evaluate(std::u16string_view formula, uint16_t this_sheet);

  const std::vector<InputSheet>& sheets() const noexcept { return sheets_; }
  const std::vector<CompiledFormula>& formulas() const noexcept { return formulas_; }
  const ExternSheetTable& extern_sheets() const noexcept { return *extern_sheets_; }

 private:
  void AddCells(bool compile, const Reporter& warn, const Progress& progress);
  FormulaCell& NewFormula(uint16_t sheet, const InputCell& cell, std::u16string_view key);
  std::string Place(uint16_t sheet, const InputCell& cell) const;

  std::vector<InputSheet> sheets_;
  WorkbookOptions options_;
  std::shared_ptr<ExternSheetTable> extern_sheets_;
  std::unique_ptr<Evaluator> evaluator_;
  std::vector<CompiledFormula> formulas_;
  bool loaded_ = false;
};

}  // namespace brindle::xls
