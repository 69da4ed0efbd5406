#include "plot_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "delimited.h"
#include "text/number_text.h"
#include "time_series.h"

namespace ringjump {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void NotANumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  Fail(d.File, r.Line, "'" + r.Fields[column] + "' in column '" + d.Header.Fields[column] + "' is not a number");
}

// A table's number: as the table writes it (point decimal, shortest
// round-trip form, "inf" and "nan" included); empty when missing.
double TableNumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  const std::string& f = r.Fields[column];
  if (f.empty()) return kMissing;
  double v = 0;
  const auto res = std::from_chars(f.data(), f.data() + f.size(), v);
  if (res.ec != std::errc() || res.ptr != f.data() + f.size()) NotANumber(d, r, column);
  return v;
}

// A time series' number: in the general format with the user's separator,
// or "NaN" as that format writes an invalid value.
double SeriesNumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column, const std::string& sep) {
  const std::string& f = r.Fields[column];
  if (f == "NaN") return kMissing;
  const auto v = ParseDecimal(f, sep);
  if (!v) NotANumber(d, r, column);
  return *v;
}

TRunPhase PhaseOf(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  for (TRunPhase p : {TRunPhase::Press, TRunPhase::Release, TRunPhase::Flight})
    if (r.Fields[column] == PhaseName(p)) return p;
  Fail(d.File, r.Line,
       "'" + r.Fields[column] + "' in column '" + d.Header.Fields[column] +
           "' is not a phase (press, release or flight)");
}

}  // namespace

TInputKind InputKindOf(const std::filesystem::path& file) {
  const std::string text = ReadFileText(file);
  if (BlankText(text)) Fail(file, 1, "empty file");
  const std::size_t start = text.find_first_not_of("\r\n");
  const std::string first = text.substr(start, text.find_first_of("\r\n", start) - start);
  return first.find('\t') != std::string::npos ? TInputKind::TimeSeries : TInputKind::Table;
}

std::vector<TSweepPoint> ReadSweepTable(const std::filesystem::path& file) {
  const TDelimitedFile d = ReadDelimited(file, ',');
  const std::size_t length = Column(d, "length_m"), est = Column(d, "apex_estimate_m"), sim = Column(d, "apex_sim_m"),
                    vel = Column(d, "liftoff_vel_m_s");
  std::vector<TSweepPoint> points;
  for (const TDelimitedRecord& r : d.Records)
    points.push_back(
        {TableNumber(d, r, length), TableNumber(d, r, est), TableNumber(d, r, sim), TableNumber(d, r, vel)});
  return points;
}

TTimeSeries ReadTimeSeries(const std::filesystem::path& file, const std::string& sep, bool energies) {
  const TDelimitedFile d = ReadDelimited(file, '\t');
  TTimeSeries s;
  s.SinceRelease = FindColumn(d, "since_release").has_value();
  const std::size_t time = Column(d, s.SinceRelease ? "since_release" : "time"), height = Column(d, "height"),
                    vel = Column(d, "vel"), est = Column(d, "est");
  const std::optional<std::size_t> phase = FindColumn(d, "phase");
  std::size_t e[5] = {};
  if (energies) {
    const char* names[] = {"ke_com", "ke_total", "stretch", "bending", "gravity"};
    for (int i = 0; i < 5; ++i) e[i] = Column(d, names[i]);
  }
  for (const TDelimitedRecord& r : d.Records) {
    s.Time.push_back(SeriesNumber(d, r, time, sep));
    s.Height.push_back(SeriesNumber(d, r, height, sep));
    s.Vel.push_back(SeriesNumber(d, r, vel, sep));
    s.Est.push_back(SeriesNumber(d, r, est, sep));
    if (phase) s.Phases.push_back(PhaseOf(d, r, *phase));
    if (energies)
      s.Energies.push_back({SeriesNumber(d, r, e[0], sep), SeriesNumber(d, r, e[1], sep), SeriesNumber(d, r, e[2], sep),
                            SeriesNumber(d, r, e[3], sep), SeriesNumber(d, r, e[4], sep)});
  }
  return s;
}

}  // namespace ringjump
