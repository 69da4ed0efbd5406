#include "plot_input.h"

#include <csv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "text/number_text.h"
#include "time_series.h"

namespace ringjump {

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

struct TRecord {
  long Line;
  std::vector<std::string> Fields;
};

// A delimited file: its header line and the records after it.
struct TDelimited {
  std::filesystem::path File;
  TRecord Header;
  std::vector<TRecord> Records;
};

[[noreturn]] void Fail(const std::filesystem::path& file, long line, const std::string& what) {
  throw InputError(file.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, 0, std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Fail(file, 0, std::strerror(errno));
  return text.str();
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Collects the fields and records the parser reports, each record with the
// line on which it ended.
struct TCollector {
  std::vector<TRecord> Records;
  std::vector<std::string> Fields;
  long Line = 1;
};

extern "C" void OnField(void* data, std::size_t len, void* sink) {
  static_cast<TCollector*>(sink)->Fields.emplace_back(static_cast<const char*>(data), len);
}

extern "C" void OnRecord(int, void* sink) {
  auto* c = static_cast<TCollector*>(sink);
  c->Records.push_back({c->Line, std::move(c->Fields)});
  c->Fields.clear();
}

// Only blanks are trimmed around unquoted fields, so that a tab stays a separator.
extern "C" int IsBlank(unsigned char c) { return c == ' '; }

TDelimited ParseDelimited(const std::filesystem::path& file, char delimiter) {
  const std::string text = ReadText(file);
  if (Blank(text)) Fail(file, 1, "empty file");

  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) Fail(file, 0, "out of memory");
  struct TFree {
    csv_parser* p;
    ~TFree() { csv_free(p); }
  } freeParser{&parser};
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&parser, IsBlank);

  // Fed a line at a time, so every record knows its line.
  TCollector c;
  for (std::size_t pos = 0; pos < text.size(); ++c.Line) {
    const std::size_t end = std::min(text.find('\n', pos), text.size() - 1) + 1;
    if (csv_parse(&parser, text.data() + pos, end - pos, OnField, OnRecord, &c) != end - pos)
      Fail(file, c.Line, csv_strerror(csv_error(&parser)));
    pos = end;
  }
  --c.Line;
  if (csv_fini(&parser, OnField, OnRecord, &c) != 0) Fail(file, c.Line, csv_strerror(csv_error(&parser)));

  TDelimited d{file, std::move(c.Records.front()), {}};
  d.Records.assign(std::make_move_iterator(c.Records.begin() + 1), std::make_move_iterator(c.Records.end()));
  for (const TRecord& r : d.Records)
    if (r.Fields.size() != d.Header.Fields.size())
      Fail(file, r.Line,
           std::to_string(r.Fields.size()) + " fields where the header has " + std::to_string(d.Header.Fields.size()));
  return d;
}

// The position of a column, if the header has it.
std::optional<std::size_t> FindColumn(const TDelimited& d, const std::string& name) {
  for (std::size_t i = 0; i < d.Header.Fields.size(); ++i)
    if (d.Header.Fields[i] == name) return i;
  return std::nullopt;
}

// The position of a column, or an error naming the header line.
std::size_t Column(const TDelimited& d, const std::string& name) {
  if (const auto i = FindColumn(d, name)) return *i;
  Fail(d.File, d.Header.Line, "missing column '" + name + "'");
}

[[noreturn]] void NotANumber(const TDelimited& d, const TRecord& r, std::size_t column) {
  Fail(d.File, r.Line, "'" + r.Fields[column] + "' in column '" + d.Header.Fields[column] + "' is not a number");
}

// A table's number: as the table writes it (point decimal, shortest
// round-trip form, "inf" and "nan" included); empty when missing.
double TableNumber(const TDelimited& d, const TRecord& r, std::size_t column) {
  const std::string& f = r.Fields[column];
  if (f.empty()) return kMissing;
  double v = 0;
  const auto res = std::from_chars(f.data(), f.data() + f.size(), v);
  if (res.ec != std::errc() || res.ptr != f.data() + f.size()) NotANumber(d, r, column);
  return v;
}

// A time series' number: in the general format with the user's separator,
// or "NaN" as that format writes an invalid value.
double SeriesNumber(const TDelimited& d, const TRecord& r, std::size_t column, const std::string& sep) {
  const std::string& f = r.Fields[column];
  if (f == "NaN") return kMissing;
  const auto v = ParseDecimal(f, sep);
  if (!v) NotANumber(d, r, column);
  return *v;
}

TRunPhase PhaseOf(const TDelimited& d, const TRecord& r, std::size_t column) {
  for (TRunPhase p : {TRunPhase::Press, TRunPhase::Release, TRunPhase::Flight})
    if (r.Fields[column] == PhaseName(p)) return p;
  Fail(d.File, r.Line,
       "'" + r.Fields[column] + "' in column '" + d.Header.Fields[column] +
           "' is not a phase (press, release or flight)");
}

}  // namespace

TInputKind InputKindOf(const std::filesystem::path& file) {
  const std::string text = ReadText(file);
  if (Blank(text)) Fail(file, 1, "empty file");
  const std::size_t start = text.find_first_not_of("\r\n");
  const std::string first = text.substr(start, text.find_first_of("\r\n", start) - start);
  return first.find('\t') != std::string::npos ? TInputKind::TimeSeries : TInputKind::Table;
}

std::vector<TSweepPoint> ReadSweepTable(const std::filesystem::path& file) {
  const TDelimited d = ParseDelimited(file, ',');
  const std::size_t length = Column(d, "length_m"), est = Column(d, "apex_estimate_m"), sim = Column(d, "apex_sim_m"),
                    vel = Column(d, "liftoff_vel_m_s");
  std::vector<TSweepPoint> points;
  for (const TRecord& r : d.Records)
    points.push_back(
        {TableNumber(d, r, length), TableNumber(d, r, est), TableNumber(d, r, sim), TableNumber(d, r, vel)});
  return points;
}

TTimeSeries ReadTimeSeries(const std::filesystem::path& file, const std::string& sep, bool energies) {
  const TDelimited d = ParseDelimited(file, '\t');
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
  for (const TRecord& r : d.Records) {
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
