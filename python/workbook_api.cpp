#include "workbook_api.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brindle/value.hpp"
#include "brindle/workbook.hpp"
#include "errors.hpp"
#include "py_text.hpp"
#include "styles.hpp"
#include "values.hpp"
#include "xls/sheet_data.hpp"

namespace py = pybind11;

namespace brindle::python {
namespace {

// What Python sees of a sheet beyond the library's Worksheet: the widths and
// heights set, and xlwt's pane attributes.
struct SheetState {
  explicit SheetState(Worksheet& s) : sheet(&s) {}
  Worksheet* sheet;
  std::map<uint32_t, long long> widths;   // 1/256 of a character
  std::map<uint32_t, long long> heights;  // twips
  std::map<uint32_t, bool> height_mismatch;
  bool panes_frozen = false;
  uint32_t horz_split_pos = 0, vert_split_pos = 0;
};

struct Book {
  Workbook book;
  std::deque<SheetState> sheets;
  FormatCache formats;
  std::vector<std::string> warnings;
  bool saving = false;  // true while another thread saves with the GIL released
  bool display_parentheses = true;
  brindle::Language language = brindle::Language::Full;

  Book() {
    book.OnWarning([this](const std::string& message) { warnings.push_back(message); });
  }
  void CheckIdle() const {
    if (saving) throw std::runtime_error("the workbook is being saved in another thread");
  }
};
using BookPtr = std::shared_ptr<Book>;

struct SheetRef {
  BookPtr book;
  size_t index;
  SheetState& state() const { return book->sheets[index]; }
  Worksheet& sheet() const {
    book->CheckIdle();
    return *state().sheet;
  }
};

struct ColumnRef {
  SheetRef sheet;
  uint32_t column;
};
struct RowRef {
  SheetRef sheet;
  uint32_t row;
};

// brindle._cells.Formula and the name of its attribute, kept for the life
// of the process.
PyTypeObject* FormulaType() {
  static PyObject* type = py::object(py::module_::import("brindle._cells").attr("Formula")).release().ptr();
  return reinterpret_cast<PyTypeObject*>(type);
}
PyObject* TextName() {
  static PyObject* name = py::str("text").release().ptr();
  return name;
}

// A str as UTF-8, for the calls of the library that take UTF-8 only; a lone
// surrogate has no UTF-8 form (UnicodeEncodeError).
std::string ToUtf8Text(py::handle text, const char* what) {
  if (!PyUnicode_Check(text.ptr())) throw py::type_error(std::string(what) + " must be str");
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (utf8 == nullptr) throw py::error_already_set();
  return std::string(utf8, static_cast<size_t>(size));
}

// A row or column number as the library takes it; a negative one is named
// with its sheet.
uint32_t Index(const SheetRef& s, long long value, const char* what) {
  if (value < 0 || value > UINT32_MAX) {
    throw Error(5, s.state().sheet->name() + ": " + what + " " + std::to_string(value) + " is outside the sheet");
  }
  return static_cast<uint32_t>(value);
}

// A cell's value and format, checked before anything is written, so that a
// write (or a write_merge) that fails changes nothing.
struct Prepared {
  enum class Kind { Number, Boolean, Text, Blank, Formula, Error, Date } kind = Kind::Number;
  double number = 0;
  std::u16string text;
  ErrorCode error = ErrorCode::NA;
  DateTime date;
  Format format;
};

Prepared Prepare(const SheetRef& s, py::handle value, py::handle style) {
  using Kind = Prepared::Kind;
  Book& b = *s.book;
  Prepared p;
  PyObject* v = value.ptr();
  bool time_of_day = false;
  if (PyFloat_CheckExact(v)) {
    p.number = PyFloat_AS_DOUBLE(v);
  } else if (PyBool_Check(v)) {
    p.kind = Kind::Boolean, p.number = v == Py_True ? 1 : 0;
  } else if (PyLong_Check(v)) {
    p.number = PyLong_AsDouble(v);
    if (p.number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  } else if (PyUnicode_Check(v) || Py_TYPE(v) == FormulaType()) {
    const bool formula = !PyUnicode_Check(v);
    p.kind = formula ? Kind::Formula : Kind::Text;
    p.text = formula ? ToU16(value.attr(py::handle(TextName())), "a formula's text") : ToU16(value, "a text");
    if (!formula && p.text.size() > xls::kMaxText) {
      throw Error(5, s.state().sheet->name() + ": a text of " + std::to_string(p.text.size()) +
                         " characters is longer than 32,767");
    }
  } else if (v == Py_None) {
    p.kind = Kind::Blank;
  } else if (py::isinstance<ErrorValue>(value)) {
    p.kind = Kind::Error, p.error = value.cast<const ErrorValue&>().code;
  } else if (std::optional<DateTime> date = DateTimeOf(value)) {
    p.kind = Kind::Date, p.date = *date;
    DateSerial(p.date);  // error 5 for a date outside 1900 to 9999
  } else if (std::optional<double> time = TimeOfDay(value)) {
    p.number = *time, time_of_day = true;
  } else if (PyFloat_Check(v) || (Py_TYPE(v)->tp_as_number != nullptr && Py_TYPE(v)->tp_as_number->nb_float)) {
    p.number = PyFloat_AsDouble(v);
    if (p.number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  } else {
    throw py::type_error("cannot write a value of type " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))) +
                         " (int, float, str, bool, None, date, datetime, time, Formula or ErrorValue)");
  }
  p.format = time_of_day ? b.formats.TimeOf(b.book, style) : b.formats.Get(b.book, style);
  return p;
}

void Put(Worksheet& ws, uint32_t row, uint32_t col, const Prepared& p) {
  using Kind = Prepared::Kind;
  switch (p.kind) {
    case Kind::Number: return ws.WriteNumber(row, col, p.number, p.format);
    case Kind::Boolean: return ws.WriteBoolean(row, col, p.number != 0, p.format);
    case Kind::Text: return ws.WriteText(row, col, std::u16string_view(p.text), p.format);
    case Kind::Blank: return ws.WriteBlank(row, col, p.format);
    case Kind::Formula: return ws.WriteFormula(row, col, std::u16string_view(p.text), p.format);
    case Kind::Error: return ws.WriteError(row, col, p.error, p.format);
    case Kind::Date: return ws.WriteDate(row, col, p.date, p.format);
  }
}

void Write(const SheetRef& s, long long row, long long col, py::handle value, py::handle style) {
  Worksheet& ws = s.sheet();
  const uint32_t r = Index(s, row, "row"), c = Index(s, col, "column");
  Put(ws, r, c, Prepare(s, value, style));
}

long long IntArgument(PyObject* v, const char* name) {
  if (!PyLong_Check(v)) {
    throw py::type_error(std::string(name) + " must be an int, not " + Py_TYPE(v)->tp_name);
  }
  const long long n = PyLong_AsLongLong(v);
  if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
  return n;
}

// Worksheet.write as a method of its own, without pybind11's dispatch, since
// it is called once for each cell: write(row, col, label=None, style=None).
PyObject* WriteMethod(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr const char* kNames[] = {"row", "col", "label", "style"};
  PyObject* a[4] = {nullptr, nullptr, Py_None, Py_None};
  bool given[4] = {false, false, false, false};
  if (nargs > 4) {
    PyErr_Format(PyExc_TypeError, "write() takes at most 4 arguments (%zd given)", nargs);
    return nullptr;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) a[i] = args[i], given[i] = true;
  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GET_ITEM(kwnames, k);
    size_t i = 0;
    while (i < 4 && PyUnicode_CompareWithASCIIString(name, kNames[i]) != 0) ++i;
    if (i == 4 || given[i]) {
      PyErr_Format(
          PyExc_TypeError,
          i == 4 ? "write() got an unexpected keyword argument '%U'" : "write() got multiple values for argument '%U'",
          name);
      return nullptr;
    }
    a[i] = args[nargs + k], given[i] = true;
  }
  if (!given[0] || !given[1]) {
    PyErr_SetString(PyExc_TypeError, "write() needs row and col");
    return nullptr;
  }
  try {
    // The method's descriptor admits Worksheet objects only, whose one value
    // is the SheetRef: no lookup of the type is needed to reach it.
    const py::detail::value_and_holder value = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
    if (!value.holder_constructed()) throw py::type_error("a Worksheet comes from Workbook.add_sheet");
    const SheetRef& sheet = *static_cast<const SheetRef*>(value.value_ptr());
    Write(sheet, IntArgument(a[0], "row"), IntArgument(a[1], "col"), a[2], a[3]);
  } catch (...) {
    SetPythonError();
    return nullptr;
  }
  Py_RETURN_NONE;
}

void ApplyPanes(const SheetRef& s) {
  SheetState& st = s.state();
  if (st.panes_frozen)
    s.sheet().FreezePanes(st.horz_split_pos, st.vert_split_pos);
  else
    s.sheet().FreezePanes(0, 0);
}

void Merge(const SheetRef& s, long long r1, long long r2, long long c1, long long c2) {
  s.sheet().MergeCells(Index(s, r1, "row"), Index(s, c1, "column"), Index(s, r2, "row"), Index(s, c2, "column"));
}

// Merges the range, then writes the label in the top left cell and a blank
// with the style in every other cell; both are checked first. (A range that
// cannot be merged may leave the style's format registered, unused.)
void WriteMerge(const SheetRef& s, long long r1, long long r2, long long c1, long long c2, py::handle label,
                py::handle style) {
  Worksheet& ws = s.sheet();
  const Prepared top = Prepare(s, label, style), blank = Prepare(s, py::none(), style);
  Merge(s, r1, r2, c1, c2);
  for (long long r = r1; r <= r2; ++r)
    for (long long c = c1; c <= c2; ++c)
      Put(ws, static_cast<uint32_t>(r), static_cast<uint32_t>(c), r == r1 && c == c1 ? top : blank);
}

// Hands the bytes to target.write, again with the rest while it reports
// writing fewer (an unbuffered file may).
void WriteAll(py::handle target, const std::vector<uint8_t>& bytes) {
  py::object write = target.attr("write");
  py::object data = py::memoryview(py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  size_t done = 0;
  while (done < bytes.size()) {
    py::object written =
        write(data[py::slice(static_cast<py::ssize_t>(done), static_cast<py::ssize_t>(bytes.size()), 1)]);
    if (!PyLong_Check(written.ptr())) return;  // None: a writer that takes everything
    const long long n = written.cast<long long>();
    if (n <= 0) throw py::value_error("the file object's write() took no bytes");
    done += static_cast<size_t>(n);
  }
}

void Save(const BookPtr& book, py::handle target) {
  book->CheckIdle();
  book->saving = true;
  book->warnings.clear();
  struct Done {
    Book& b;
    ~Done() { b.saving = false; }
  } done{*book};
  Callbacks callbacks;
  py::module_ os = py::module_::import("os");
  if (PyUnicode_Check(target.ptr()) || PyBytes_Check(target.ptr()) || py::isinstance(target, os.attr("PathLike"))) {
    const std::string path = os.attr("fsencode")(target).cast<std::string>();
    callbacks.Run([&] { book->book.Save(path); });
  } else if (py::hasattr(target, "write")) {
    const std::vector<uint8_t> bytes = callbacks.Run([&] { return book->book.SaveToBuffer(); });
    WriteAll(target, bytes);
  } else {
    throw py::type_error("save takes a path or a file object opened for writing bytes");
  }
  py::object warning = py::module_::import("brindle._error").attr("BrindleWarning");
  for (const std::string& message : book->warnings)
    if (PyErr_WarnEx(warning.ptr(), message.c_str(), 1) != 0) throw py::error_already_set();
}

}  // namespace

void RegisterWorkbook(py::module_& m) {
  using namespace pybind11::literals;
  py::class_<ColumnRef>(m, "Column", "A worksheet's column, from Worksheet.col(i).")
      .def_property(
          "width",
          [](const ColumnRef& c) -> py::object {
            const auto& w = c.sheet.state().widths;
            auto found = w.find(c.column);
            return found == w.end() ? py::object(py::none()) : py::object(py::int_(found->second));
          },
          [](const ColumnRef& c, long long width) {
            if (width < 0 || width > 65535) throw Error(5, "a column width is 0 to 65535 (1/256 of a character)");
            c.sheet.sheet().SetColumnWidth(c.column, c.column, static_cast<double>(width) / 256.0);
            c.sheet.state().widths[c.column] = width;
          },
          "The width in 1/256 of the width of the default font's digits; None until set.");

  py::class_<RowRef>(m, "Row", "A worksheet's row, from Worksheet.row(i).")
      .def_property(
          "height",
          [](const RowRef& r) -> py::object {
            const auto& h = r.sheet.state().heights;
            auto found = h.find(r.row);
            return found == h.end() ? py::object(py::none()) : py::object(py::int_(found->second));
          },
          [](const RowRef& r, long long twips) {
            if (twips < 0 || twips > 8180) throw Error(5, "a row height is 0 to 8180 twips (1/20 of a point)");
            r.sheet.sheet().SetRowHeight(r.row, static_cast<double>(twips) / 20.0);
            r.sheet.state().heights[r.row] = twips;
          },
          "The height in twips (1/20 of a point); None until set.")
      .def_property(
          "height_mismatch",
          [](const RowRef& r) {
            const auto& h = r.sheet.state().height_mismatch;
            auto found = h.find(r.row);
            return found != h.end() && found->second;
          },
          [](const RowRef& r, bool on) { r.sheet.state().height_mismatch[r.row] = on; },
          "Kept for xlwt's scripts; a height set always applies.");

  py::class_<SheetRef> worksheet(m, "Worksheet", "A sheet of a Workbook, from Workbook.add_sheet.");
  worksheet.def_property_readonly("name", [](const SheetRef& s) { return s.state().sheet->name(); })
      .def("write_merge", &WriteMerge, "r1"_a, "r2"_a, "c1"_a, "c2"_a, "label"_a = py::none(), "style"_a = py::none(),
           "Merges rows r1..r2 and columns c1..c2, writes the label in the top left cell and a blank with\n"
           "the style in the others.")
      .def(
          "define_name",
          [](const SheetRef& s, py::handle name, py::handle definition) {
            s.sheet().DefineName(ToUtf8Text(name, "a defined name"), ToUtf8Text(definition, "a definition"));
          },
          "name"_a, "definition"_a,
          "A name that formulas on this sheet use, which wins there over a workbook-level name of the same name.")
      .def("merge", &Merge, "r1"_a, "r2"_a, "c1"_a, "c2"_a, "Shows rows r1..r2, columns c1..c2 as one cell.")
      .def(
          "col",
          [](const SheetRef& s, long long i) {
            return ColumnRef{s, Index(s, i, "column")};
          },
          "index"_a)
      .def(
          "row",
          [](const SheetRef& s, long long i) {
            return RowRef{s, Index(s, i, "row")};
          },
          "index"_a)
      .def(
          "freeze",
          [](const SheetRef& s, long long rows, long long cols) {
            SheetState& st = s.state();
            st.horz_split_pos = Index(s, rows, "row");
            st.vert_split_pos = Index(s, cols, "column");
            st.panes_frozen = rows > 0 || cols > 0;
            ApplyPanes(s);
          },
          "rows"_a, "cols"_a = 0,
          "Keeps the rows above `rows` and the columns left of `cols` in view; (0, 0) unfreezes.")
      .def_property(
          "panes_frozen", [](const SheetRef& s) { return s.state().panes_frozen; },
          [](const SheetRef& s, bool on) {
            s.state().panes_frozen = on;
            ApplyPanes(s);
          })
      .def_property(
          "horz_split_pos", [](const SheetRef& s) { return s.state().horz_split_pos; },
          [](const SheetRef& s, long long rows) {
            s.state().horz_split_pos = Index(s, rows, "row");
            ApplyPanes(s);
          })
      .def_property(
          "vert_split_pos", [](const SheetRef& s) { return s.state().vert_split_pos; },
          [](const SheetRef& s, long long cols) {
            s.state().vert_split_pos = Index(s, cols, "column");
            ApplyPanes(s);
          });

  static PyMethodDef write_method{
      "write", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&WriteMethod)), METH_FASTCALL | METH_KEYWORDS,
      "write(row: int, col: int, label: object = None, style: object = None) -> None\n\n"
      "Writes a cell (0-based row 0 to 65535, column 0 to 255): int or float, str, bool, None (a blank\n"
      "that keeps its style), date, datetime or time (a serial number with a date or time format\n"
      "when the style's is General), Formula or ErrorValue. Writing a cell again replaces it."};
  PyObject* write = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(worksheet.ptr()), &write_method);
  if (write == nullptr) throw py::error_already_set();
  py::setattr(worksheet, "write", py::reinterpret_steal<py::object>(write));

  py::class_<Book, BookPtr>(m, "Workbook", "A .xls workbook (BIFF8) built in memory and saved in one go.")
      .def(py::init([](py::handle /*encoding*/, const std::string& language, py::handle now) {
             auto book = std::make_shared<Book>();
             book->language = LanguageOf(language);
             book->book.FormulaLanguage(book->language);
             book->book.Now(ClockOf(now));
             return book;
           }),
           "encoding"_a = py::none(), py::kw_only(), "language"_a = "full", "now"_a = py::none(),
           "encoding is accepted for xlwt's scripts and unused: text is str. language is that of the formulas\n"
           "written: 'full' (cell formulas as spreadsheet programs accept them) or 'spec' (the default\n"
           "language of Formula). now is the date and time TODAY and NOW read (see the now property).")
      .def_property(
          "now",
          [](const BookPtr& b) -> py::object {
            const std::optional<double> now = b->book.now();
            return now ? py::object(py::float_(*now)) : py::object(py::none());
          },
          [](const BookPtr& b, py::handle now) {
            b->CheckIdle();
            b->book.Now(ClockOf(now));
          },
          "The date and time TODAY and NOW read when the workbook is saved: set as a datetime, a date or a\n"
          "serial number of the 1900 date count (45306.75 is 2024-01-15 18:00), read as the serial; None,\n"
          "the default: the system's local time at save. A serial outside 0 to 2958465.99999 (9999-12-31)\n"
          "is BrindleError 5.")
      .def_property(
          "formula_language", [](const BookPtr& b) { return LanguageName(b->language); },
          [](const BookPtr& b, const std::string& name) {
            b->CheckIdle();
            b->language = LanguageOf(name);
            b->book.FormulaLanguage(b->language);
          },
          "The language of the formulas written from now on, 'full' or 'spec'; each formula keeps the\n"
          "language it was written in.")
      .def(
          "define_name",
          [](const BookPtr& b, py::handle name, py::handle definition) {
            b->CheckIdle();
            b->book.DefineName(ToUtf8Text(name, "a defined name"), ToUtf8Text(definition, "a definition"));
          },
          "name"_a, "definition"_a,
          "A workbook-level name for full-language formulas (\"Total\") with its definition in the full\n"
          "language (\"=Sheet1!$B$2:$B$9\", \"=0.19\"); compiled, and written as a NAME record, on save.")
      .def(
          "add_sheet",
          [](const BookPtr& b, py::handle name, bool /*cell_overwrite_ok*/) {
            b->CheckIdle();
            Worksheet& sheet = b->book.AddSheet(ToU16(name, "a sheet name"));
            b->sheets.emplace_back(sheet);
            return SheetRef{b, b->sheets.size() - 1};
          },
          "sheetname"_a, "cell_overwrite_ok"_a = true,
          "Adds a sheet: 1 to 31 characters, none of [ ] : * ? / \\, unique without regard to case.")
      .def(
          "get_sheet",
          [](const BookPtr& b, long long index) {
            if (index < 0 || static_cast<size_t>(index) >= b->sheets.size())
              throw py::index_error("the workbook has " + std::to_string(b->sheets.size()) + " sheets");
            return SheetRef{b, static_cast<size_t>(index)};
          },
          "index"_a)
      .def_property_readonly("sheet_count", [](const BookPtr& b) { return b->sheets.size(); })
      .def_property(
          "display_parentheses", [](const BookPtr& b) { return b->display_parentheses; },
          [](const BookPtr& b, bool on) {
            b->CheckIdle();
            b->book.DisplayParentheses(on);
            b->display_parentheses = on;
          },
          "ptgParen tokens, so that programs show formula texts that mean what the tokens compute. On.")
      .def("save", &Save, "target"_a,
           "Compiles and computes every formula and writes the workbook to a path (written beside it and\n"
           "renamed) or to a file object's write(). Warnings (a formula whose cached result is an error)\n"
           "are issued afterwards as BrindleWarning.");
}

}  // namespace brindle::python
