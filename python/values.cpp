#include "values.hpp"

#include <datetime.h>

#include <string>
#include <string_view>

#include "py_text.hpp"

namespace py = pybind11;

namespace brindle::python {
namespace {

ErrorValue ErrorFromName(py::handle name) {
  if (std::optional<ErrorCode> code = ParseErrorLiteral(ToU16(name, "an error value's name"))) return {*code};
  throw py::value_error("not an error value: " + std::string(py::repr(name)) +
                        " (one of #NULL! #DIV/0! #VALUE! #REF! #NAME? #NUM! #N/A)");
}

py::str NameOf(const ErrorValue& e) { return FromU16(ErrorLiteral(e.code)); }

}  // namespace

brindle::Language LanguageOf(const std::string& name) {
  if (name == "spec") return brindle::Language::Spec;
  if (name == "full") return brindle::Language::Full;
  throw py::value_error("language must be 'spec' or 'full', not '" + name + "'");
}

const char* LanguageName(brindle::Language language) noexcept {
  return language == brindle::Language::Full ? "full" : "spec";
}

void RegisterValues(py::module_& m) {
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();

  py::class_<ErrorValue>(m, "ErrorValue",
                         "A cell's error value, ErrorValue(\"#N/A\"): one of #NULL! #DIV/0! #VALUE! #REF! #NAME? "
                         "#NUM! #N/A, in any case.")
      .def(py::init(&ErrorFromName), py::arg("name"))
      .def_property_readonly("name", &NameOf)
      .def_property_readonly("code", [](const ErrorValue& e) { return static_cast<uint8_t>(e.code); })
      .def("__eq__", [](const ErrorValue& a,
                        py::object b) { return py::isinstance<ErrorValue>(b) && b.cast<const ErrorValue&>() == a; })
      .def("__hash__",
           [](const ErrorValue& e) { return py::hash(py::make_tuple("ErrorValue", static_cast<int>(e.code))); })
      .def("__repr__", [](const ErrorValue& e) { return "ErrorValue(" + std::string(py::repr(NameOf(e))) + ")"; })
      .def("__str__", &NameOf);

  py::class_<NotComputed>(m, "NotComputed",
                          "The outcome of a full-language formula that calls a function Brindle does not compute; "
                          "function is its name in upper case.")
      .def(py::init([](py::handle function) { return NotComputed{ToU16(function, "a function name")}; }),
           py::arg("function"))
      .def_property_readonly("function", [](const NotComputed& n) { return FromU16(n.function); })
      .def("__eq__", [](const NotComputed& a,
                        py::object b) { return py::isinstance<NotComputed>(b) && b.cast<const NotComputed&>() == a; })
      .def("__hash__",
           [](const NotComputed& n) { return py::hash(py::make_tuple("NotComputed", FromU16(n.function))); })
      .def("__repr__",
           [](const NotComputed& n) { return "NotComputed(" + std::string(py::repr(FromU16(n.function))) + ")"; });
}

std::optional<DateTime> DateTimeOf(py::handle value) {
  PyObject* v = value.ptr();
  if (!PyDate_Check(v)) return std::nullopt;
  DateTime d;
  d.year = PyDateTime_GET_YEAR(v);
  d.month = PyDateTime_GET_MONTH(v);
  d.day = PyDateTime_GET_DAY(v);
  if (PyDateTime_Check(v)) {
    d.hour = PyDateTime_DATE_GET_HOUR(v);
    d.minute = PyDateTime_DATE_GET_MINUTE(v);
    d.second = PyDateTime_DATE_GET_SECOND(v) + PyDateTime_DATE_GET_MICROSECOND(v) / 1e6;
  }
  return d;
}

std::optional<double> TimeOfDay(py::handle value) {
  PyObject* v = value.ptr();
  if (!PyTime_Check(v)) return std::nullopt;
  return ((PyDateTime_TIME_GET_HOUR(v) * 60.0 + PyDateTime_TIME_GET_MINUTE(v)) * 60.0 + PyDateTime_TIME_GET_SECOND(v) +
          PyDateTime_TIME_GET_MICROSECOND(v) / 1e6) /
         86400.0;
}

std::optional<double> ClockOf(py::handle now) {
  if (now.is_none()) return std::nullopt;
  if (std::optional<DateTime> date = DateTimeOf(now)) return DateSerial(*date);
  if (PyFloat_Check(now.ptr()) || PyLong_Check(now.ptr())) {
    const double serial = PyFloat_AsDouble(now.ptr());
    if (PyErr_Occurred()) throw py::error_already_set();
    return serial;
  }
  throw py::type_error("now must be a datetime, a date or a serial number");
}

CellValue ToCellValue(py::handle value) {
  PyObject* v = value.ptr();
  if (v == Py_None) return std::monostate{};
  if (PyBool_Check(v)) return v == Py_True;
  if (PyFloat_Check(v)) return PyFloat_AS_DOUBLE(v);
  if (PyLong_Check(v)) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (overflow == 0) return static_cast<int64_t>(n);
    const double d = PyLong_AsDouble(v);
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
  }
  if (PyUnicode_Check(v)) return ToU16(value, "a cell's text");
  if (std::optional<DateTime> date = DateTimeOf(value)) return Date{DateSerial(*date)};
  if (std::optional<double> time = TimeOfDay(value)) return Date{*time};
  if (py::isinstance<ErrorValue>(value)) return value.cast<ErrorValue>();
  return OtherValue{};
}

}  // namespace brindle::python
