#include "arrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "formats/time_series.h"
#include "params.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

// Where each named field of `dtype` lies in a record.
std::vector<std::size_t> FieldOffsets(const py::dtype& dtype, const std::vector<std::string>& names) {
  // numpy describes a field as a tuple of its dtype and its byte offset, hence the [1] below. Four
  // "f8" fields give 0, 8, 16 and 24.
  const py::dict fields = dtype.attr("fields");
  std::vector<std::size_t> offsets;
  offsets.reserve(names.size());
  for (const std::string& name : names)
    offsets.push_back(fields[py::str(name)].cast<py::tuple>()[1].cast<std::size_t>());
  return offsets;
}

// A structured dtype from (name, numpy type) pairs, packed in that order.
py::dtype RecordType(const std::vector<std::string>& names, const std::vector<std::string>& types) {
  py::list fields;
  for (std::size_t i = 0; i < names.size(); ++i) fields.append(py::make_tuple(names[i], types[i]));
  return py::dtype::from_args(fields);
}

template <typename T>
void Put(char* record, std::size_t offset, T value) {
  // memcpy rather than an assignment, because packed fields may be unaligned: a double after a
  // "U7" field starts at byte 28. T must have exactly the width of the field, such as std::int64_t
  // for "i8" and bool for "?".
  std::memcpy(record + offset, &value, sizeof value);
}

// text into a "U" field (numpy keeps it as UCS-4 code points; the record is
// zeroed, which pads it).
void PutText(char* record, std::size_t offset, const char* text, std::size_t chars) {
  // A text that fills the field gets no terminator: the seven letters of "release" take all 28
  // bytes of a "U7". Longer text is cut at `chars`. The cast through unsigned char keeps a byte
  // above 127 from becoming a huge code point by sign extension.
  for (std::size_t c = 0; c < chars && text[c]; ++c)
    Put(record, offset + 4 * c, static_cast<std::uint32_t>(static_cast<unsigned char>(text[c])));
}

// The column names of the time-series table, in order.
std::vector<std::string> SeriesColumns() {
  std::vector<std::string> names;
  std::istringstream header(TimeSeriesHeader());
  for (std::string name; std::getline(header, name, '\t');) names.push_back(name);
  return names;
}

constexpr std::size_t kPhaseChars = 7;     // "release", the longest phase name
constexpr std::size_t kSeriesValues = 10;  // the columns after the phase

// Measured over the status names themselves, so the "U" field widens with a longer name instead of
// cutting it. The loop relies on the statuses being numbered from 0 without gaps.
std::size_t LongestStatus() {
  std::size_t longest = 0;
  for (std::size_t s = 0; s < kRunStatuses; ++s)
    longest = std::max(longest, std::strlen(StatusName(static_cast<TRunStatus>(s))));
  return longest;
}

}  // namespace

// Needs no zeroing: the four doubles cover the whole 32-byte record. No rows give an array of
// length 0.
py::array TraceArray(const std::vector<TTracePoint>& rows) {
  const std::vector<std::string> names = {"time", "height", "vel", "est"};
  const py::dtype dtype = RecordType(names, std::vector<std::string>(names.size(), "f8"));
  const std::vector<std::size_t> offsets = FieldOffsets(dtype, names);
  py::array trace(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(rows.size())});
  char* record = static_cast<char*>(trace.mutable_data());
  for (const TTracePoint& row : rows) {
    // In the order of `names` above; the two lists must change together.
    const double values[] = {row.time, row.height, row.vel, row.est};
    for (std::size_t i = 0; i < names.size(); ++i) Put(record, offsets[i], values[i]);
    record += dtype.itemsize();
  }
  return trace;
}

namespace {

// A column's numpy type and how a row fills it.
std::string TypeOf(const TColumn& c) {
  switch (c.Kind) {
    case TColumn::TKind::Run: return "i8";
    case TColumn::TKind::Status: return "U" + std::to_string(LongestStatus());
    case TColumn::TKind::Result: return "f8";
    case TColumn::TKind::Param: break;
  }
  const TParamInfo& info = InfoOf(c.Param);
  switch (info.Type) {
    case TParamType::Whole: return "i8";
    case TParamType::Toggle: return "?";
    case TParamType::Choice:
      if (!info.Numbers)
        return "U" + std::to_string(std::max(std::strlen(info.Choices[0]), std::strlen(info.Choices[1])));
      break;
    case TParamType::Real: break;
  }
  return "f8";
}

void PutCell(char* record, std::size_t offset, const std::string& type, const TColumn& c, const TJumpRow& row) {
  const double v = CellNumber(c, row);
  if (type == "i8")
    Put(record, offset, static_cast<std::int64_t>(v));
  else if (type == "?")
    Put(record, offset, v != 0);
  else if (type[0] == 'U')
    PutText(record, offset, InfoOf(c.Param).Choices[v == 0 ? 0 : 1], std::stoul(type.substr(1)));
  else
    Put(record, offset, v);
}

// An array of `count` records of the layout's columns, each filled by `fill`.
template <typename F>
py::array LayoutArray(const TTableLayout& layout, std::size_t count, F fill) {
  const std::vector<std::string> names = ColumnNames(layout);
  std::vector<std::string> types;
  types.reserve(layout.size());
  for (const TColumn& c : layout) types.push_back(TypeOf(c));
  const py::dtype dtype = RecordType(names, types);
  const std::vector<std::size_t> offsets = FieldOffsets(dtype, names);
  py::array table(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(count)});
  char* record = static_cast<char*>(table.mutable_data());
  std::memset(record, 0, count * dtype.itemsize());  // pads the names with NUL
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < layout.size(); ++i) fill(r, record, offsets[i], types[i], layout[i]);
    record += dtype.itemsize();
  }
  return table;
}

}  // namespace

py::array TableArray(const std::vector<TJumpRow>& rows, const std::vector<TRunStatus>* statuses) {
  TTableLayout layout = JumpLayout();
  if (statuses) {
    if (statuses->size() != rows.size()) throw std::logic_error("a status for each row");
    layout.push_back({TColumn::TKind::Status});
  }
  return LayoutArray(layout, rows.size(),
                     [&](std::size_t r, char* record, std::size_t offset, const std::string& type, const TColumn& c) {
                       if (c.Kind == TColumn::TKind::Status)
                         PutText(record, offset, StatusName((*statuses)[r]), LongestStatus());
                       else
                         PutCell(record, offset, type, c, rows[r]);
                     });
}

py::dict TableDict(const TJumpRow& row) {
  py::dict dict;
  for (const TColumn& c : JumpLayout()) {
    const double v = CellNumber(c, row);
    dict[py::str(c.Name())] =
        c.Kind == TColumn::TKind::Param && !std::isnan(v) ? PythonValue(c.Param, v) : py::object(py::float_(v));
  }
  return dict;
}

py::array SeriesArray(const std::vector<TSeriesPoint>& points) {
  const std::vector<std::string> names = SeriesColumns();
  // Checks the number of columns, not their names: a reordered header needs the same reordering of
  // `values` below.
  if (names.size() != kSeriesValues + 1) throw std::logic_error("the time series has columns the module does not know");
  std::vector<std::string> types(names.size(), "f8");
  types[0] = "U" + std::to_string(kPhaseChars);
  const py::dtype dtype = RecordType(names, types);
  const std::vector<std::size_t> offsets = FieldOffsets(dtype, names);

  py::array series(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(points.size())});
  char* record = static_cast<char*>(series.mutable_data());
  std::memset(record, 0, points.size() * dtype.itemsize());  // pads the phase names with NUL
  for (const TSeriesPoint& p : points) {
    PutText(record, offsets[0], PhaseName(p.Phase), kPhaseChars);
    const double values[kSeriesValues] = {p.SinceStart,
                                          p.SinceRelease,
                                          p.Height,
                                          p.Vel,
                                          p.Est,
                                          p.Energies.KineticCom,
                                          p.Energies.KineticTotal,
                                          p.Energies.Stretch,
                                          p.Energies.Bending,
                                          p.Energies.Gravity};
    // Field 0 is the phase, so value i belongs to field i + 1.
    for (std::size_t i = 0; i < kSeriesValues; ++i) Put(record, offsets[i + 1], values[i]);
    record += dtype.itemsize();
  }
  return series;
}

py::array StudyArray(const std::vector<TStudyRowValues>& rows) {
  return LayoutArray(StudyLayout(JumpLayout()), rows.size(),
                     [&](std::size_t r, char* record, std::size_t offset, const std::string& type, const TColumn& c) {
                       const TStudyRowValues& row = rows[r];
                       if (c.Kind == TColumn::TKind::Run)
                         Put(record, offset, row.Run);
                       else if (c.Kind == TColumn::TKind::Status)
                         PutText(record, offset, StatusName(row.Status), LongestStatus());
                       else
                         PutCell(record, offset, type, c, row.Row);
                     });
}

}  // namespace ringjump::python
