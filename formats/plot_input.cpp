#include "plot_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "delimited.h"
#include "measured_file.h"
#include "run_record.h"
#include "table_layout.h"
#include "text/number_text.h"
#include "time_series.h"

namespace ringjump {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void NotANumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  Fail(d.File, r.Line, Quoted(r.Fields[column]) + " in column " + Quoted(d.Header.Fields[column]) + " is not a number");
}

// A table's number: as the table writes it (point decimal, shortest
// round-trip form, "inf" and "nan" included), a choice by the index of its
// name; empty when missing.
double TableNumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  const std::string& f = r.Fields[column];
  if (f.empty()) return kMissing;
  if (const std::optional<TTableLayout> named = LayoutNamed({d.Header.Fields[column]});
      named && named->front().Kind == TColumn::TKind::Param) {
    const TParamInfo& info = InfoOf(named->front().Param);
    if (info.Type == TParamType::Choice && !info.Numbers)
      for (int k = 0; k < 2; ++k)
        if (f == info.Choices[static_cast<std::size_t>(k)]) return k;
  }
  double v = 0;
  const auto res = std::from_chars(f.data(), f.data() + f.size(), v);
  if (res.ec != std::errc() || res.ptr != f.data() + f.size()) NotANumber(d, r, column);
  return v;
}

// A time series' number: in the general format with the user's separator,
// the other of point and comma, or "NaN" as that format writes an invalid
// value. A tab-separated row leaves no doubt which one a comma is.
double SeriesNumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column, const std::string& sep) {
  const std::string& f = r.Fields[column];
  if (f == "NaN") return kMissing;
  for (const std::string_view s : {std::string_view(sep), std::string_view("."), std::string_view(",")})
    if (const auto v = ParseDecimal(f, s)) return *v;
  NotANumber(d, r, column);
}

TRunPhase PhaseOf(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  for (TRunPhase p : {TRunPhase::Press, TRunPhase::Release, TRunPhase::Flight})
    if (r.Fields[column] == PhaseName(p)) return p;
  Fail(d.File, r.Line,
       Quoted(r.Fields[column]) + " in column " + Quoted(d.Header.Fields[column]) +
           " is not a phase (press, release or flight)");
}

}  // namespace

TInputKind InputKindOf(const std::filesystem::path& file, const std::string& withMark) {
  const std::string_view text = WithoutByteOrderMark(withMark);
  if (BlankText(text)) Fail(file, 1, "empty file");
  const std::size_t start = text.find_first_not_of("\r\n");
  const std::string_view line = text.substr(start, text.find_first_of("\r\n", start) - start);
  if (line.starts_with("thick\tbend\tdamp\tlength"))
    Fail(file, 0,
         "a result file (1.txt), which holds only the apex estimate; plot draws the table that sweep --table or "
         "run --table writes");
  if (line.find('\t') != std::string_view::npos) return TInputKind::TimeSeries;
  if (line.starts_with("line,") && line.ends_with(",normalised_residual,status")) return TInputKind::Fit;
  if (line.starts_with("output,parameter,first_order,")) return TInputKind::Sensitivity;
  return line.starts_with("run,") && line.ends_with("status") ? TInputKind::Study : TInputKind::Table;
}

TInputKind InputKindOf(const std::filesystem::path& file) { return InputKindOf(file, ReadFileText(file)); }

std::vector<TSweepPoint> ParseSweepTable(const std::filesystem::path& file, const std::string& text,
                                         const std::vector<std::string>& columns) {
  const TDelimitedFile d = ParseDelimited(file, text, ',');
  if (d.Records.empty()) Fail(file, d.Header.Line, "the table has no runs, only its header: nothing to draw");
  const std::size_t length = Column(d, InfoOf(TParam::Length).Column);
  std::vector<std::size_t> shown;
  shown.reserve(columns.size());
  for (const std::string& c : columns) shown.push_back(Column(d, c));
  // What tells a run's outcome, where the table has it.
  const std::optional<std::size_t> pressed = FindColumn(d, InfoOf(TResult::PressedHeight).Column),
                                   vel = FindColumn(d, InfoOf(TResult::LiftoffVel).Column),
                                   sim = FindColumn(d, InfoOf(TResult::ApexSim).Column);
  auto valueOr = [&](const TDelimitedRecord& r, std::optional<std::size_t> c) {
    return c ? TableNumber(d, r, *c) : 0.0;
  };
  std::vector<TSweepPoint> points;
  points.reserve(d.Records.size());
  for (const TDelimitedRecord& r : d.Records) {
    TSweepPoint p;
    p.Length = TableNumber(d, r, length);
    p.Values.reserve(shown.size());
    for (std::size_t c : shown) p.Values.push_back(TableNumber(d, r, c));
    p.Outcome = OutcomeOf(valueOr(r, pressed), valueOr(r, vel), valueOr(r, sim));
    points.push_back(std::move(p));
  }
  return points;
}

std::vector<TSweepPoint> ReadSweepTable(const std::filesystem::path& file, const std::vector<std::string>& columns) {
  return ParseSweepTable(file, ReadFileText(file), columns);
}

TTimeSeries ParseTimeSeries(const std::filesystem::path& file, const std::string& text, const std::string& sep,
                            bool energies) {
  const TDelimitedFile d = ParseDelimited(file, text, '\t');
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
  if (d.Records.empty()) Fail(file, d.Header.Line, "the series has no samples, only its header: nothing to draw");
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

TTimeSeries ReadTimeSeries(const std::filesystem::path& file, const std::string& sep, bool energies) {
  return ParseTimeSeries(file, ReadFileText(file), sep, energies);
}

namespace {

// The plan of the record beside a study's table, and the runs the table is to have.
std::pair<TStudyPlan, std::size_t> PlanBeside(const std::filesystem::path& table) {
  const std::filesystem::path path = RecordPathFor(table);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    Fail(table, 0, "no record beside it (" + path.string() + "); plot takes the varied parameters from there");
  TReadRecord record;
  try {
    record = ReadRunRecord(path);
  } catch (const RecordError& e) {
    throw InputError(e.what());
  }
  if (record.Kind != TRecordKind::Study || !record.Info.Study) Fail(path, 0, "not the record of a study");
  return {*record.Info.Study, ShardRuns(record.Info.Study->Runs(), record.Info.Shard).size()};
}

std::size_t RunNumber(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column, std::size_t runs) {
  const std::string& f = r.Fields[column];
  std::size_t run = 0;
  const auto res = std::from_chars(f.data(), f.data() + f.size(), run);
  if (f.empty() || res.ec != std::errc() || res.ptr != f.data() + f.size())
    Fail(d.File, r.Line, Quoted(f) + " in column 'run' is not a run's index");
  if (run >= runs)
    Fail(d.File, r.Line, "run " + f + " is not in the plan of its record (runs 0 to " + std::to_string(runs - 1) + ")");
  return run;
}

TRunStatus StatusField(const TDelimitedFile& d, const TDelimitedRecord& r, std::size_t column) {
  const std::optional<TRunStatus> s = StatusOf(r.Fields[column]);
  if (!s) Fail(d.File, r.Line, Quoted(r.Fields[column]) + " in column 'status' is not a run's status");
  return *s;
}

}  // namespace

TStudyData ReadStudyTable(const std::filesystem::path& file) {
  const std::string text = ReadFileText(file);
  const auto [plan, expected] = PlanBeside(file);
  return ParseStudyTable(file, text, plan, expected);
}

TStudyData ParseStudyTable(const std::filesystem::path& file, const std::string& text, const TStudyPlan& plan,
                           std::size_t expected) {
  const TDelimitedFile d = ParseDelimited(file, text, ',');
  const std::size_t run = Column(d, "run"), status = Column(d, "status");
  TStudyData s;
  s.Axes = plan.Axes;
  s.Points = plan.HasPoints();
  s.Expected = expected;
  std::vector<std::size_t> numeric;
  for (std::size_t i = 0; i < d.Header.Fields.size(); ++i) {
    if (i == run || i == status) continue;
    numeric.push_back(i);
    s.Columns.push_back(d.Header.Fields[i]);
  }
  const std::size_t runs = plan.Runs();
  s.Runs.reserve(d.Records.size());
  for (const TDelimitedRecord& r : d.Records) {
    TStudyRun row;
    row.Run = RunNumber(d, r, run, runs);
    row.Status = StatusField(d, r, status);
    // The plan's values, exactly as its axes hold them, so that the plots
    // find a run's cell or curve by equality.
    const TRunValues values = plan.ValuesOf(row.Run);
    for (const TAxis& a : plan.Axes) row.At.push_back(values[IndexOf(a.Parameter)]);
    row.Values.reserve(numeric.size());
    for (std::size_t i : numeric) row.Values.push_back(TableNumber(d, r, i));
    s.Runs.push_back(std::move(row));
  }
  return s;
}

std::vector<TMeasuredPoints> ParseMeasuredPoints(const std::filesystem::path& file, const std::string& text,
                                                 TParam across) {
  const std::vector<std::string> header = MeasuredColumns(file, text);
  std::vector<TMeasuredPoints> out;
  for (const std::string& name : header) {
    if (!ResultNamed(name)) continue;
    const std::string sigma = name + "_sigma";
    const bool withSigma = std::find(header.begin(), header.end(), sigma) != header.end();
    const TMeasuredData d = ParseMeasured(file, text, name, withSigma ? sigma : std::string());
    if (d.Varied.size() != 1 || d.Varied.front() != across) {
      std::string varied;
      for (TParam p : d.Varied) varied += (varied.empty() ? "" : ", ") + std::string(InfoOf(p).Name);
      Fail(file, 0,
           "the measurements vary " + (varied.empty() ? std::string("no parameter") : varied) + "; the plot has " +
               InfoOf(across).Name + " across, so the file needs its column (" + InfoOf(across).Column +
               ") and no other parameter's");
    }
    TMeasuredPoints points;
    points.Column = name;
    for (const std::vector<double>& v : d.Values) points.Across.push_back(v.front());
    points.Value = d.Measured;
    points.Sigma = d.Sigma;
    out.push_back(std::move(points));
  }
  if (out.empty())
    Fail(file, 0,
         "no column named as a result column (apex_sim_m, liftoff_vel_m_s, ...): name the measured column as the "
         "result it measures, and its sigma column <result>_sigma");
  return out;
}

}  // namespace ringjump
