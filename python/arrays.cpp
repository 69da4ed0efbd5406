/*
 * Copies result rows held in C++ vectors into numpy structured arrays, and a single jump row into
 * a Python dict. The array builders share one path: column names and numpy type strings make a
 * packed dtype, FieldOffsets asks numpy where the fields landed, and a byte pointer walks the new
 * array one itemsize at a time while Put and PutText fill the fields. Arrays with text fields are
 * zeroed first, because PutText writes no padding. All of it creates Python objects, so the
 * callers must hold the GIL.
 */
#include "arrays.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "formats/time_series.h"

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

py::array TableArray(const std::vector<TJumpRow>& rows, const std::vector<TRunStatus>* statuses) {
  std::vector<std::string> names = JumpTableColumns();
  std::vector<std::string> types;
  types.reserve(names.size() + 1);
  for (const std::string& name : names) types.push_back(name == "nodes" ? "i8" : "f8");
  if (statuses) {
    // The loop below indexes the statuses by row number, so a shorter vector would be read past
    // its end.
    if (statuses->size() != rows.size()) throw std::logic_error("a status for each row");
    names.push_back("status");
    types.push_back(std::string("U").append(std::to_string(LongestStatus())));
  }
  const py::dtype dtype = RecordType(names, types);
  const std::vector<std::size_t> offsets = FieldOffsets(dtype, names);

  py::array table(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(rows.size())});
  char* record = static_cast<char*>(table.mutable_data());
  std::memset(record, 0, rows.size() * dtype.itemsize());  // pads the status names with NUL
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const TJumpRow& row = rows[r];
    const std::vector<double> fields = JumpTableValues(row);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The node count goes in as an integer taken from the row, since the field is "i8"; the
      // double in fields[i] would put the wrong bit pattern there.
      if (names[i] == "nodes")
        Put(record, offsets[i], static_cast<std::int64_t>(row.Resolution.Nodes));
      else
        Put(record, offsets[i], fields[i]);
    }
    // The status was appended last, so its offset is the last one; `fields` has no entry for it.
    if (statuses) PutText(record, offsets.back(), StatusName((*statuses)[r]), LongestStatus());
    record += dtype.itemsize();
  }
  return table;
}

// `nodes` becomes a Python int and the other values floats, in the order of the table's columns.
py::dict TableDict(const TJumpRow& row) {
  const std::vector<std::string>& names = JumpTableColumns();
  const std::vector<double> fields = JumpTableValues(row);
  py::dict dict;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "nodes")
      dict[py::str(names[i])] = row.Resolution.Nodes;
    else
      dict[py::str(names[i])] = fields[i];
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
  const std::vector<std::string>& names = StudyTableColumns();
  std::vector<std::string> types;
  types.reserve(names.size());
  for (const std::string& name : names) {
    std::string type = "f8";
    if (name == "run" || name == "nodes") type = "i8";
    if (name == "load" || name == "disforce") type = "?";
    if (name == "status") type = std::string("U").append(std::to_string(LongestStatus()));
    types.push_back(type);
  }
  const py::dtype dtype = RecordType(names, types);
  const std::vector<std::size_t> offsets = FieldOffsets(dtype, names);
  const std::vector<std::string>& jump = JumpTableColumns();
  // The four extra columns are run in front and load, disforce and status behind. With n jump
  // columns the offsets are 0 for run, 1 to n for the jump table, then n + 1, n + 2 and n + 3.
  if (names.size() != jump.size() + 4) throw std::logic_error("the study table has columns the module does not know");

  py::array table(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(rows.size())});
  char* record = static_cast<char*>(table.mutable_data());
  std::memset(record, 0, rows.size() * dtype.itemsize());  // pads the status names with NUL
  for (const TStudyRowValues& row : rows) {
    Put(record, offsets[0], row.Run);
    for (std::size_t i = 0; i < jump.size(); ++i) {
      // Values has a slot for `nodes` too, which is passed over here in favour of the integer; the
      // other slots keep their jump-table index.
      if (jump[i] == "nodes")
        Put(record, offsets[i + 1], row.Nodes);
      else
        Put(record, offsets[i + 1], row.Values[i]);
    }
    Put(record, offsets[jump.size() + 1], row.Load);
    Put(record, offsets[jump.size() + 2], row.DisForce);
    PutText(record, offsets.back(), StatusName(row.Status), LongestStatus());
    record += dtype.itemsize();
  }
  return table;
}

}  // namespace ringjump::python
