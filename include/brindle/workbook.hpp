// A BIFF8 workbook (.xls) built in memory and saved in one go: sheets of
// typed cells with formats, column widths, row heights, frozen panes and
// merged ranges; formula cells compiled and given their computed results.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/error.hpp"
#include "brindle/formula.hpp"
#include "brindle/value.hpp"

namespace brindle {

namespace xls {
class Book;
class SheetData;
}  // namespace xls

enum class HorizontalAlignment : uint8_t { General, Left, Center, Right, Fill, Justify, CenterAcrossSelection };
enum class Underline : uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };

struct Font {
  std::string name = "Arial";       // 1 to 31 characters
  double size = 10;                 // points, 1 to 409
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  std::optional<uint32_t> color;    // 0xRRGGBB; none: the automatic colour
  bool operator==(const Font&) const = default;
};

struct CellFormat {
  // "General", "0.00", "#,##0", "0%", "yyyy-mm-dd", "@" ...: a built-in
  // format's text uses its index, any other becomes a FORMAT record.
  std::string number_format = "General";
  Font font;
  HorizontalAlignment align = HorizontalAlignment::General;
  bool wrap = false;
  bool operator==(const CellFormat&) const = default;
};

// A format registered with Workbook::AddFormat, passed with each cell it
// applies to; the default is the workbook's default format.
class Format {
 public:
  Format() = default;
  bool operator==(const Format&) const = default;

 private:
  friend class Worksheet;
  friend class Workbook;
  friend class xls::Book;
  explicit Format(uint16_t xf) : xf_(xf) {}
  uint16_t xf_ = 15;  // the XF record: the first after the 15 style XFs
};

// A calendar date and a time of day, stored as a serial of the 1900 date
// system (1900-01-01 is 1; the serial 60 is the 29 February 1900 that
// spreadsheet programs count).
struct DateTime {
  int year = 1900, month = 1, day = 1;  // year 1900 to 9999
  int hour = 0, minute = 0;
  double second = 0;
};

class Worksheet {
 public:
  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  // Rows 0 to 65,535, columns 0 to 255. Writing a cell again replaces it.
  void WriteNumber(uint32_t row, uint32_t column, double value, Format format = {});
  // Up to 32,767 characters; the UTF-8 overload checks its text.
  void WriteText(uint32_t row, uint32_t column, std::string_view utf8, Format format = {});
  void WriteText(uint32_t row, uint32_t column, std::u16string_view text, Format format = {});
  void WriteBoolean(uint32_t row, uint32_t column, bool value, Format format = {});
  void WriteError(uint32_t row, uint32_t column, ErrorCode value, Format format = {});
  // A cell with a format and no value.
  void WriteBlank(uint32_t row, uint32_t column, Format format);
  // A format whose number format is General gets "yyyy-mm-dd" (or
  // "yyyy-mm-dd hh:mm:ss" when there is a time of day) in its place.
  void WriteDate(uint32_t row, uint32_t column, const DateTime& value, Format format = {});
  // A formula in the workbook's formula language (see
  // Workbook::FormulaLanguage), with or without its "=". It is compiled,
  // checked and computed by Workbook::Save.
  void WriteFormula(uint32_t row, uint32_t column, std::string_view utf8, Format format = {});
  void WriteFormula(uint32_t row, uint32_t column, std::u16string_view text, Format format = {});

  // Widths in characters of the default font's digits (0 to 255), heights in
  // points (0 to 409).
  void SetColumnWidth(uint32_t first_column, uint32_t last_column, double characters);
  void SetRowHeight(uint32_t row, double points);
  // Keeps the rows above `rows` and the columns left of `columns` in view;
  // (0, 0) unfreezes.
  void FreezePanes(uint32_t rows, uint32_t columns);
  // One cell shown across the range; ranges may not overlap.
  void MergeCells(uint32_t first_row, uint32_t first_column, uint32_t last_row, uint32_t last_column);

  // A name that formulas on this sheet use, which wins there over a
  // workbook-level name of the same name; see Workbook::DefineName.
  void DefineName(std::string_view name, std::string_view definition);

  std::string name() const;

 private:
  friend class Workbook;
  friend class xls::Book;
  Worksheet(xls::Book& book, xls::SheetData& data) : book_(&book), data_(&data) {}
  void WriteDateChecked(uint32_t row, uint32_t column, const DateTime& value, Format format);
  xls::Book* book_;
  xls::SheetData* data_;
};

// Misuse (a bad sheet name, a cell outside the sheet, a text too long, a
// formula that does not compile) throws brindle::Error number 5 whose
// description names the sheet, the cell and the rule, and changes nothing.
// A failed allocation is error 7, a file that cannot be written error 75.
class Workbook {
 public:
  Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  // 1 to 31 characters, none of [ ] : * ? / \, unique without regard to case.
  Worksheet& AddSheet(std::string_view utf8_name);
  Worksheet& AddSheet(std::u16string_view name);
  size_t sheet_count() const noexcept;
  Worksheet& sheet(size_t index);

  // The same format twice gives the same handle.
  Format AddFormat(const CellFormat& format);

  // The language of the formulas written from now on; each formula keeps
  // the language it was written in.
  void FormulaLanguage(Language language) noexcept;
  // The date and time that TODAY and NOW read when Save computes the
  // formulas, as a serial of the 1900 date count (45306.75 is 18:00 on 15
  // January 2024; see DateSerial), as Formula::Now sets it; none, the
  // default: the system's local time at Save. A serial that is not finite or
  // lies outside 0 to 2958465.99999 (31 December 9999) is error 5.
  void Now(std::optional<double> serial);
  std::optional<double> now() const noexcept;
  // For the default language: writes ptgParen tokens, so that programs show
  // formula texts that mean what the tokens compute. On by default. (The
  // full language always writes them.)
  void DisplayParentheses(bool on) noexcept;
  // A defined name that full-language formulas use ("Total"), with its
  // definition in the full language ("=Sheet1!$B$2:$B$9", or "=0.19"); a
  // workbook-level name names the sheet of each reference. The name
  // follows spreadsheet programs' rules (a letter, "_" or "\" first; no cell
  // reference such as A1 or R1C1; not a built-in name such as Print_Area);
  // the definition is compiled, and a NAME record written, on Save.
  void DefineName(std::string_view name, std::string_view definition);
  // Told of each formula whose cached result is an error, and of anything
  // else a reader should know; by default warnings are dropped.
  void OnWarning(std::function<void(const std::string& message)> warn);

  // Compiles and computes every formula, then writes the workbook. Save(path)
  // writes a temporary file beside the target and renames it, so that a
  // failure leaves nothing behind and the old file, if any, intact.
  void Save(const std::string& path) const;
  void Save(std::ostream& out) const;
  std::vector<uint8_t> SaveToBuffer() const;

  // The implementation, for the brindle command.
  xls::Book& book() noexcept { return *book_; }
  const xls::Book& book() const noexcept { return *book_; }

 private:
  std::unique_ptr<xls::Book> book_;
  std::vector<std::unique_ptr<Worksheet>> sheets_;
};

// The serial of a date and time in the 1900 date system; error 5 for a date
// that does not exist or lies outside 1900-01-01 to 9999-12-31.
double DateSerial(const DateTime& value);

}  // namespace brindle
