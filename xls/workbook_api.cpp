// brindle::Workbook and brindle::Worksheet over the workbook of xls/book.hpp.
#include <ostream>

#include "brindle/text.hpp"
#include "brindle/workbook.hpp"
#include "core/raise.hpp"
#include "xls/book.hpp"
#include "xls/compile.hpp"
#include "xls/compound_file.hpp"
#include "xls/format.hpp"
#include "xls/misuse.hpp"

namespace brindle {
namespace {

std::u16string Utf16Of(std::string_view utf8, const char* what) {
  try {
    return ToUtf16(utf8);
  } catch (const Error&) {
    xls::Misuse(std::string(what) + " is not valid UTF-8");
  }
}

}  // namespace

void Worksheet::WriteNumber(uint32_t row, uint32_t column, double value, Format format) {
  OutOfMemoryAsError([&] { book_->PutNumber(*data_, row, column, value, format.xf_); });
}
void Worksheet::WriteText(uint32_t row, uint32_t column, std::string_view utf8, Format format) {
  OutOfMemoryAsError([&] { book_->PutText(*data_, row, column, utf8, format.xf_); });
}
void Worksheet::WriteText(uint32_t row, uint32_t column, std::u16string_view text, Format format) {
  OutOfMemoryAsError([&] { book_->PutText(*data_, row, column, text, format.xf_); });
}
void Worksheet::WriteBoolean(uint32_t row, uint32_t column, bool value, Format format) {
  OutOfMemoryAsError([&] { book_->PutBoolean(*data_, row, column, value, format.xf_); });
}
void Worksheet::WriteError(uint32_t row, uint32_t column, ErrorCode value, Format format) {
  OutOfMemoryAsError([&] { book_->PutError(*data_, row, column, static_cast<uint8_t>(value), format.xf_); });
}
void Worksheet::WriteBlank(uint32_t row, uint32_t column, Format format) {
  OutOfMemoryAsError([&] { book_->PutBlank(*data_, row, column, format.xf_); });
}

void Worksheet::WriteDate(uint32_t row, uint32_t column, const DateTime& value, Format format) {
  OutOfMemoryAsError([&] { WriteDateChecked(row, column, value, format); });
}

void Worksheet::WriteDateChecked(uint32_t row, uint32_t column, const DateTime& value, Format format) {
  book_->CheckPlace(*data_, row, column);
  book_->CheckXf(*data_, row, column, format.xf_);
  double serial = 0;
  try {
    serial = DateSerial(value);
  } catch (const Error& e) {
    xls::Misuse(book_->Place(*data_, row, column) + ": " + e.what());
  }
  uint16_t xf = format.xf_;
  if (book_->styles().format(xf).number_format == "General") {
    CellFormat dated = book_->styles().format(xf);
    const bool has_time = serial != static_cast<double>(static_cast<int64_t>(serial));
    dated.number_format = has_time ? "yyyy-mm-dd hh:mm:ss" : "yyyy-mm-dd";
    xf = book_->styles().Add(dated);
  }
  book_->PutNumber(*data_, row, column, serial, xf);
}

void Worksheet::WriteFormula(uint32_t row, uint32_t column, std::string_view utf8, Format format) {
  OutOfMemoryAsError([&] { book_->PutFormula(*data_, row, column, utf8, format.xf_); });
}
void Worksheet::WriteFormula(uint32_t row, uint32_t column, std::u16string_view text, Format format) {
  OutOfMemoryAsError([&] { book_->PutFormula(*data_, row, column, text, format.xf_); });
}

void Worksheet::SetColumnWidth(uint32_t first_column, uint32_t last_column, double characters) {
  OutOfMemoryAsError([&] { book_->SetColumnWidth(*data_, first_column, last_column, characters); });
}
void Worksheet::SetRowHeight(uint32_t row, double points) {
  OutOfMemoryAsError([&] { book_->SetRowHeight(*data_, row, points); });
}
void Worksheet::FreezePanes(uint32_t rows, uint32_t columns) { book_->FreezePanes(*data_, rows, columns); }
void Worksheet::MergeCells(uint32_t first_row, uint32_t first_column, uint32_t last_row, uint32_t last_column) {
  if (first_column >= xls::kMaxColumns || last_column >= xls::kMaxColumns || first_row >= xls::kMaxRows ||
      last_row >= xls::kMaxRows)
    xls::Misuse(name() + ": a merged range lies within rows 0 to 65,535 and columns 0 to 255");
  OutOfMemoryAsError([&] {
    book_->MergeCells(*data_, {first_row, last_row, static_cast<uint16_t>(first_column), static_cast<uint16_t>(last_column)});
  });
}

void Worksheet::DefineName(std::string_view name, std::string_view definition) {
  OutOfMemoryAsError([&] { book_->DefineName(Utf16Of(name, "a name"), Utf16Of(definition, "a name's definition"), data_); });
}

std::string Worksheet::name() const { return ToUtf8(data_->name()); }

Workbook::Workbook() : book_(std::make_unique<xls::Book>()) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Worksheet& Workbook::AddSheet(std::string_view utf8_name) { return AddSheet(std::u16string_view(Utf16Of(utf8_name, "a sheet name"))); }

Worksheet& Workbook::AddSheet(std::u16string_view name) {
  return OutOfMemoryAsError([&]() -> Worksheet& {
    sheets_.reserve(sheets_.size() + 1);
    xls::SheetData& data = book_->AddSheet(std::u16string(name));
    try {
      sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(*book_, data)));
    } catch (...) {
      book_->sheets().pop_back();
      throw;
    }
    return *sheets_.back();
  });
}

size_t Workbook::sheet_count() const noexcept { return sheets_.size(); }

Worksheet& Workbook::sheet(size_t index) {
  if (index >= sheets_.size())
    xls::Misuse("sheet " + std::to_string(index) + ": the workbook has " + std::to_string(sheets_.size()) + " sheets");
  return *sheets_[index];
}

Format Workbook::AddFormat(const CellFormat& format) {
  return OutOfMemoryAsError([&] { return Format(book_->styles().Add(format)); });
}

void Workbook::FormulaLanguage(Language language) noexcept { book_->options.language = language; }

void Workbook::DisplayParentheses(bool on) noexcept { book_->options.display_parens = on; }

void Workbook::Now(std::optional<double> serial) {
  // The day after 31 December 9999.
  constexpr double kEnd = 2958466.0;
  if (serial && !(*serial >= 0.0 && *serial < kEnd))
    xls::Misuse("the clock of TODAY and NOW: " + xls::Shortest(*serial) +
                " is not a date serial from 0 to 2958465.99999 (9999-12-31)");
  book_->options.now = serial;
}

std::optional<double> Workbook::now() const noexcept { return book_->options.now; }

void Workbook::DefineName(std::string_view name, std::string_view definition) {
  OutOfMemoryAsError(
      [&] { book_->DefineName(Utf16Of(name, "a name"), Utf16Of(definition, "a name's definition"), nullptr); });
}

void Workbook::OnWarning(std::function<void(const std::string&)> warn) { book_->warn = std::move(warn); }

void Workbook::Save(const std::string& path) const {
  OutOfMemoryAsError([&] {
    const auto compiled = book_->Compile();
    xls::WriteCompoundFile(path, [&](xls::ByteSink& sink) { book_->WriteStream(*compiled, sink); });
  });
}

void Workbook::Save(std::ostream& out) const {
  const std::vector<uint8_t> bytes = SaveToBuffer();
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw Error(75, std::string_view("cannot write the workbook to the stream"));
}

std::vector<uint8_t> Workbook::SaveToBuffer() const {
  return OutOfMemoryAsError([&] {
    const auto compiled = book_->Compile();
    return xls::CompoundFile([&](xls::ByteSink& sink) { book_->WriteStream(*compiled, sink); });
  });
}

}  // namespace brindle
