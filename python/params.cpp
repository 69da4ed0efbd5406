#include "params.h"

#include <cmath>
#include <string>

#include "study/results.h"
#include "text/number_text.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

std::string TypeName(py::handle value) { return py::str(value.get_type().attr("__name__")); }

bool IsBool(py::handle value) {
  return PyBool_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

// The value of a Python object for p, before its range is checked.
double Converted(const TParamInfo& info, py::handle value) {
  const std::string name = info.Name;
  switch (info.Type) {
    case TParamType::Toggle:
      if (!IsBool(value)) throw py::type_error(name + " must be True or False, not " + TypeName(value));
      return py::cast<bool>(value) ? 1.0 : 0.0;
    case TParamType::Choice:
      if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        for (int k = 0; k < 2; ++k)
          if (text == info.Choices[static_cast<std::size_t>(k)]) return k;
        throw py::value_error(name + " must be '" + info.Choices[0] + "', '" + info.Choices[1] + "'" +
                              (info.Numbers ? ", 0 or 1" : "") + ", not " + std::string(py::repr(value)));
      }
      if (info.Numbers && !IsBool(value) && py::isinstance(value, py::module_::import("numbers").attr("Real"))) {
        const double v = py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(value)));
        if (!(v == 0 || v == 1))
          throw py::value_error(name + " must be '" + info.Choices[0] + "', '" + info.Choices[1] + "', 0 or 1, not " +
                                FormatGeneral(v, "."));
        return v;
      }
      throw py::type_error(name + " must be '" + info.Choices[0] + "' or '" + info.Choices[1] + "'" +
                           (info.Numbers ? ", 0 or 1" : "") + ", not " + TypeName(value));
    case TParamType::Whole: {
      if (IsBool(value) || !PyIndex_Check(value.ptr()))
        throw py::type_error(name + " must be an integer, not " + TypeName(value));
      const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
      // Far beyond the range, as a double: the range's message follows.
      const double v = PyLong_AsDouble(whole.ptr());
      if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return whole > py::int_(0) ? HUGE_VAL : -HUGE_VAL;
      }
      return v;
    }
    case TParamType::Real: break;
  }
  if (IsBool(value) || !py::isinstance(value, py::module_::import("numbers").attr("Real")))
    throw py::type_error(name + " must be a number, not " + TypeName(value));
  return py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(value)));
}

std::string Shown(double v) {
  return std::isinf(v) ? (v > 0 ? "a huge number" : "a huge negative number") : FormatGeneral(v, ".");
}

}  // namespace

bool Takes(TParam p, TTaking taking) {
  if (p == TParam::Length) return false;  // given apart
  return taking == TTaking::Run || InfoOf(p).InStep;
}

TRunJob JobFromKeywords(const char* call, const py::dict& given, const TRunValues& defaults, TTaking taking) {
  TRunValues values = defaults;
  for (const auto& [key, value] : given) {
    const std::string name = py::str(key);
    const std::optional<TParam> p = ParamNamed(name);
    if (!p || !Takes(*p, taking))
      throw py::type_error(std::string(call) + "() got an unexpected keyword argument '" + name + "'");
    const TParamInfo& info = InfoOf(*p);
    const double v = Converted(info, value);
    if (!Allowed(*p, v)) throw py::value_error(name + " must be " + RangeText(*p) + ", not " + Shown(v));
    values[IndexOf(*p)] = v;
  }
  return JobOf(values);
}

py::object PythonValue(TParam p, double v) {
  const TParamInfo& info = InfoOf(p);
  switch (info.Type) {
    case TParamType::Whole: return py::int_(static_cast<std::int64_t>(v));
    case TParamType::Toggle: return py::bool_(v != 0);
    case TParamType::Choice:
      if (!info.Numbers) return py::str(info.Choices[v == 0 ? 0 : 1]);
      break;
    case TParamType::Real: break;
  }
  return py::float_(v);
}

// What a row of either table says of its column.
template <typename Info>
py::dict ColumnEntry(const Info& info) {
  py::dict d;
  d["column"] = info.Column;
  d["unit"] = info.Unit;
  d["title"] = info.Title;
  d["meaning"] = info.Meaning;
  return d;
}

void BindTables(py::module_& m) {
  const char* const kinds[] = {"ring", "press", "start", "resolution", "law"};
  const char* const types[] = {"real", "whole", "choice", "toggle"};
  const TRunValues window = WindowValues(), measurement = MeasurementValues();
  py::list params;
  for (const TParamInfo& info : Parameters()) {
    py::dict d;
    d["name"] = info.Name;
    d.attr("update")(ColumnEntry(info));
    d["kind"] = kinds[static_cast<int>(info.Kind)];
    d["type"] = types[static_cast<int>(info.Type)];
    d["range"] = RangeText(info.Id);
    if (info.Type == TParamType::Choice || info.Type == TParamType::Toggle)
      d["choices"] = py::make_tuple(info.Choices[0], info.Choices[1]);
    d["numbers"] = info.Numbers;
    d["in_step"] = info.InStep;
    d["only_with"] = info.OnlyWith ? py::object(py::str(InfoOf(*info.OnlyWith).Name)) : py::object(py::none());
    d["window"] = PythonValue(info.Id, window[IndexOf(info.Id)]);
    d["measurement"] = PythonValue(info.Id, measurement[IndexOf(info.Id)]);
    params.append(d);
  }
  m.attr("PARAMETERS") = py::tuple(params);
  py::list results;
  for (const TResultInfo& info : Results()) {
    py::dict d = ColumnEntry(info);
    d["flag"] = info.Flag;  // 1 or 0, not a measure
    results.append(d);
  }
  m.attr("RESULTS") = py::tuple(results);
}

}  // namespace ringjump::python
