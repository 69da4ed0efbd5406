#include "study_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/table_layout.h"
#include "plot_style.h"

namespace ringjump {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An axis of two values is too short for a map: its runs become curves.
constexpr std::size_t kFewestMapValues = 3;

// --- Parameters and columns as the labels name them -----------------------

QString UnitOf(TParam p) { return QString::fromLatin1(InfoOf(p).Unit); }

// The choices and toggles take names, not numbers.
bool Named(TParam p) {
  const TParamType type = InfoOf(p).Type;
  return type == TParamType::Choice || type == TParamType::Toggle;
}

QString AxisTitle(TParam p) {
  const QString name = QString::fromLatin1(InfoOf(p).Name);
  const QString unit = UnitOf(p);
  return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QString ShownValue(TParam p, double v, const QLocale& locale) {
  return Named(p) ? QString::fromStdString(ValueText(p, v)) : locale.toString(v, 'g', 6);
}

// "bend 0.1 N m", "mode disforce".
QString ValueLabel(TParam p, double v, const QLocale& locale) {
  const QString unit = UnitOf(p);
  return QString::fromLatin1(InfoOf(p).Name) + QLatin1Char(' ') + ShownValue(p, v, locale) +
         (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

// --- Where the values of an axis sit ------------------------------------------

enum class TSpacing { Even, Log, Uneven };

bool EvenlySpaced(const std::vector<double>& v) {
  const double step = (v.back() - v.front()) / static_cast<double>(v.size() - 1);
  for (std::size_t i = 0; i < v.size(); ++i)
    if (std::abs(v[i] - (v.front() + static_cast<double>(i) * step)) > 1e-6 * std::abs(step)) return false;
  return true;
}

// Ranges are evenly spaced within rounding, log ranges in the logarithm.
TSpacing SpacingOf(const std::vector<double>& v) {
  if (v.size() < 3 || EvenlySpaced(v)) return TSpacing::Even;
  if (v.front() > 0) {
    std::vector<double> logs;
    logs.reserve(v.size());
    for (double x : v) logs.push_back(std::log(x));
    if (EvenlySpaced(logs)) return TSpacing::Log;
  }
  return TSpacing::Uneven;
}

// The distinct values of an axis, ascending.
std::vector<double> Ascending(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The index of v in ascending values, or of the value nearest it.
std::size_t NearestIndex(const std::vector<double>& values, double v) {
  const auto at = std::lower_bound(values.begin(), values.end(), v);
  if (at == values.end()) return values.size() - 1;
  const auto i = static_cast<std::size_t>(at - values.begin());
  return i > 0 && v - values[i - 1] < *at - v ? i - 1 : i;
}

// The values of one axis of the map, ascending, at the places 0, 1, 2, ...
// of its cells; between the cells as their spacing says.
class TCellAxis {
 public:
  explicit TCellAxis(const std::vector<double>& values) : values_(Ascending(values)), spacing_(SpacingOf(values_)) {}

  std::size_t Size() const { return values_.size(); }
  TSpacing Spacing() const { return spacing_; }
  const std::vector<double>& Values() const { return values_; }

  // The cell of one of the axis' values (the nearest for any other).
  std::size_t CellOf(double v) const { return NearestIndex(values_, v); }

  // The value at a place, and the place of a value, along an evenly spaced
  // axis (in the logarithm for Log); the nearest cell's value for Uneven.
  double ValueAt(double place) const {
    if (values_.size() < 2) return values_.front() + place;
    const double last = static_cast<double>(values_.size() - 1);
    switch (spacing_) {
      case TSpacing::Even: return values_.front() + place * (values_.back() - values_.front()) / last;
      case TSpacing::Log: return values_.front() * std::exp(place * std::log(values_.back() / values_.front()) / last);
      case TSpacing::Uneven: break;
    }
    return values_[static_cast<std::size_t>(std::clamp(std::round(place), 0.0, last))];
  }
  double PlaceOf(double v) const {
    if (values_.size() < 2) return v - values_.front();
    const double last = static_cast<double>(values_.size() - 1);
    if (spacing_ == TSpacing::Log)
      return std::log(v / values_.front()) / std::log(values_.back() / values_.front()) * last;
    return (v - values_.front()) / (values_.back() - values_.front()) * last;
  }

 private:
  std::vector<double> values_;
  TSpacing spacing_;
};

// 1, 2 and 5 times the powers of ten between lo and hi (or only the powers,
// or every digit), whichever first gives at least three; empty when not
// even two.
std::vector<double> LogTicks(double lo, double hi) {
  if (!(lo > 0) || !(hi > lo)) return {};
  const std::vector<std::vector<double>> mantissas = {{1}, {1, 2, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  std::vector<double> ticks;
  for (const std::vector<double>& set : mantissas) {
    ticks.clear();
    for (int e = static_cast<int>(std::floor(std::log10(lo))); e <= static_cast<int>(std::ceil(std::log10(hi))); ++e)
      for (double m : set) {
        // Negative powers from a division: 1 / 10^6 is the double nearest 1e-6, 10^-6 may not be.
        const double v = e >= 0 ? m * std::pow(10.0, e) : m / std::pow(10.0, -e);
        if (v >= lo && v <= hi) ticks.push_back(v);
      }
    if (ticks.size() >= 3) return ticks;
  }
  return ticks.size() >= 2 ? ticks : std::vector<double>{};
}

// Ticks at round values of an axis of cells (a map's): the values are
// placed among the cells, and each tick labelled with its value.
class TCellTicker : public QCPAxisTicker {
 public:
  explicit TCellTicker(TCellAxis axis) : axis_(std::move(axis)) {}

 protected:
  int getSubTickCount(double /*tickStep*/) override { return 0; }

  QVector<double> createTickVector(double /*tickStep*/, const QCPRange& range) override {
    placed_.clear();
    const std::size_t n = axis_.Size();
    if (axis_.Spacing() == TSpacing::Uneven || n < 2) {
      // A tick at every cell, or at every few where there are many.
      const std::size_t every = std::max<std::size_t>(1, (n + 9) / 10);
      for (std::size_t i = 0; i < n; i += every) placed_.emplace_back(static_cast<double>(i), axis_.Values()[i]);
    } else {
      const QCPRange values(axis_.ValueAt(range.lower), axis_.ValueAt(range.upper));
      std::vector<double> at;
      if (axis_.Spacing() == TSpacing::Log) at = LogTicks(values.lower, values.upper);
      if (at.empty()) {
        const QVector<double> even = QCPAxisTicker::createTickVector(QCPAxisTicker::getTickStep(values), values);
        at.assign(even.begin(), even.end());
      }
      for (double v : at) placed_.emplace_back(axis_.PlaceOf(v), v);
    }
    QVector<double> ticks;
    for (const auto& [place, value] : placed_) ticks.push_back(place);
    return ticks;
  }

  // The value the tick was made for, not the one its place maps back to,
  // which rounding may move off a round number (a zero as 1e-17).
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    double value = axis_.ValueAt(tick);
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& [place, v] : placed_)
      if (std::abs(place - tick) < nearest) nearest = std::abs(place - tick), value = v;
    return QCPAxisTicker::getTickLabel(value, locale, formatChar, precision);
  }

 private:
  TCellAxis axis_;
  std::vector<std::pair<double, double>> placed_;  // the ticks made last: place, value
};

// A logarithmic axis' ticks at 1, 2 and 5 times the powers of ten as the
// range needs them (Qt's log ticker gives only the powers: one or two
// ticks on a range of a decade).
class TLogTicker : public QCPAxisTicker {
 protected:
  int getSubTickCount(double /*tickStep*/) override { return 0; }
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
    const std::vector<double> at = LogTicks(range.lower, range.upper);
    if (at.empty()) return QCPAxisTicker::createTickVector(tickStep, range);
    return QVector<double>(at.begin(), at.end());
  }
};

// --- Contour lines --------------------------------------------------------------

using TPoint = std::pair<double, double>;  // x, y in cells

// The values of a map's cells, NaN where there is none.
class TCellValues {
 public:
  TCellValues(std::size_t nx, std::size_t ny) : nx_(nx), ny_(ny), z_(nx * ny, kNaN) {}
  std::size_t Nx() const { return nx_; }
  std::size_t Ny() const { return ny_; }
  double& At(std::size_t i, std::size_t j) { return z_[i * ny_ + j]; }
  double At(std::size_t i, std::size_t j) const { return z_[i * ny_ + j]; }

 private:
  std::size_t nx_, ny_;
  std::vector<double> z_;
};

// Where `level` crosses the edge from p (value a) to q (value b), counted
// from the lower corner, so that both cells of an edge find the same point.
TPoint Crossing(TPoint p, double a, TPoint q, double b, double level) {
  if (q < p) std::swap(p, q), std::swap(a, b);
  const double t = (level - a) / (b - a);
  return {p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
}

// The segments of the level line through each square of four cell centres
// (marching squares), linear along the edges; squares with a missing value
// have none. A saddle is resolved by the square's mean.
std::vector<std::pair<TPoint, TPoint>> ContourSegments(const TCellValues& z, double level) {
  std::vector<std::pair<TPoint, TPoint>> segments;
  for (std::size_t i = 0; i + 1 < z.Nx(); ++i)
    for (std::size_t j = 0; j + 1 < z.Ny(); ++j) {
      // Counter-clockwise from the lower left; edge k runs from corner k to corner k + 1.
      const double c[4] = {z.At(i, j), z.At(i + 1, j), z.At(i + 1, j + 1), z.At(i, j + 1)};
      if (std::any_of(std::begin(c), std::end(c), [](double v) { return std::isnan(v); })) continue;
      const double x = static_cast<double>(i), y = static_cast<double>(j);
      const TPoint corner[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
      bool above[4];
      for (int k = 0; k < 4; ++k) above[k] = c[k] >= level;
      auto edge = [&](int k) { return Crossing(corner[k], c[k], corner[(k + 1) % 4], c[(k + 1) % 4], level); };
      auto add = [&](int from, int to) {
        const TPoint p = edge(from), q = edge(to);
        if (p != q) segments.emplace_back(p, q);  // a level through a corner only
      };
      std::vector<int> crossed;
      for (int k = 0; k < 4; ++k)
        if (above[k] != above[(k + 1) % 4]) crossed.push_back(k);
      if (crossed.size() == 2) {
        add(crossed[0], crossed[1]);
      } else if (crossed.size() == 4) {
        // Corners 0 and 2 on one side, 1 and 3 on the other: the mean says
        // whether 0 and 2 join through the middle (cutting off 1 and 3) or not.
        const bool middleAbove = (c[0] + c[1] + c[2] + c[3]) / 4 >= level;
        if (middleAbove == above[0]) {
          add(0, 1), add(2, 3);
        } else {
          add(3, 0), add(1, 2);
        }
      }
    }
  return segments;
}

// The segments joined into lines at their shared ends; a closed line ends
// where it starts.
std::vector<std::vector<TPoint>> JoinedLines(const std::vector<std::pair<TPoint, TPoint>>& segments) {
  std::multimap<TPoint, std::size_t> ends;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    ends.emplace(segments[s].first, s);
    ends.emplace(segments[s].second, s);
  }
  std::vector<bool> used(segments.size(), false);
  // The far end of a segment not taken yet that ends at p.
  auto next = [&](const TPoint& p) -> std::optional<TPoint> {
    const auto [from, to] = ends.equal_range(p);
    for (auto it = from; it != to; ++it) {
      if (used[it->second]) continue;
      used[it->second] = true;
      const auto& [a, b] = segments[it->second];
      return a == p ? b : a;
    }
    return std::nullopt;
  };
  std::vector<std::vector<TPoint>> lines;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (used[s]) continue;
    used[s] = true;
    std::deque<TPoint> line = {segments[s].first, segments[s].second};
    while (const std::optional<TPoint> p = next(line.back())) line.push_back(*p);
    while (const std::optional<TPoint> p = next(line.front())) line.push_front(*p);
    lines.emplace_back(line.begin(), line.end());
  }
  return lines;
}

// The point halfway along a line (in cells).
TPoint Halfway(const std::vector<TPoint>& line) {
  auto length = [](const TPoint& a, const TPoint& b) { return std::hypot(b.first - a.first, b.second - a.second); };
  double total = 0;
  for (std::size_t k = 1; k < line.size(); ++k) total += length(line[k - 1], line[k]);
  double left = total / 2;
  for (std::size_t k = 1; k < line.size(); ++k) {
    const double step = length(line[k - 1], line[k]);
    if (step >= left && step > 0) {
      const double t = left / step;
      return {line[k - 1].first + t * (line[k].first - line[k - 1].first),
              line[k - 1].second + t * (line[k].second - line[k - 1].second)};
    }
    left -= step;
  }
  return line.back();
}

// About five round levels strictly between lo and hi: the multiples of 1,
// 2, 2.5 or 5 times a power of ten that come nearest five.
std::vector<double> ContourLevels(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return {};
  constexpr std::size_t kWanted = 5;
  const double power = std::pow(10.0, std::floor(std::log10(hi - lo)));
  std::vector<double> best;
  auto distance = [](std::size_t n) { return n > kWanted ? n - kWanted : kWanted - n; };
  for (double scale : {0.01, 0.1, 1.0})
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      const double step = m * scale * power;
      std::vector<double> levels;
      for (double k = std::ceil(lo / step); k * step < hi; ++k)
        if (k * step > lo) levels.push_back(k * step);
      if (!levels.empty() && (best.empty() || distance(levels.size()) < distance(best.size()))) best = levels;
    }
  return best;
}

// --- Marks --------------------------------------------------------------------

// A perceptually even scale from dark blue to yellow (viridis), readable in
// grey and by the colour-blind; grey where a cell has no value.
QCPColorGradient MapGradient() {
  QCPColorGradient g;
  g.clearColorStops();
  g.setColorStopAt(0.0, QColor(68, 1, 84));
  g.setColorStopAt(0.25, QColor(59, 82, 139));
  g.setColorStopAt(0.5, QColor(33, 145, 140));
  g.setColorStopAt(0.75, QColor(94, 201, 98));
  g.setColorStopAt(1.0, QColor(253, 231, 37));
  g.setColorInterpolation(QCPColorGradient::ciRGB);
  g.setNanHandling(QCPColorGradient::nhNanColor);
  g.setNanColor(QColor(215, 215, 215));
  return g;
}

// A cross on a run that is not ok, at (x, y), or at the foot of the axes
// where y is missing.
void CrossRun(QCustomPlot& plot, std::size_t run, double x, double y, const QColor& color) {
  auto* mark = new QCPItemText(&plot);
  mark->setText(QString(QChar(0x00D7)));
  QFont font = plot.font();
  font.setPointSizeF(font.pointSizeF() * 1.8);
  font.setBold(true);
  mark->setFont(font);
  mark->setColor(color);
  mark->setPositionAlignment(Qt::AlignCenter);
  mark->position->setAxes(plot.xAxis, plot.yAxis);
  mark->position->setAxisRect(plot.axisRect());
  mark->position->setTypeX(QCPItemPosition::ptPlotCoords);
  mark->position->setTypeY(std::isfinite(y) ? QCPItemPosition::ptPlotCoords : QCPItemPosition::ptAxisRectRatio);
  mark->position->setCoords(x, std::isfinite(y) ? y : 0.97);
  mark->setProperty(kStudyRunProperty, static_cast<qulonglong>(run));
}

// What the plot cannot show by itself: the runs that are not ok (every one
// when there are few, else how many of each status and the first few), and
// the runs missing from the table.
QString StudyNote(const TStudyData& s) {
  std::vector<const TStudyRun*> notOk;
  for (const TStudyRun& r : s.Runs)
    if (r.Status != TRunStatus::Ok) notOk.push_back(&r);
  std::sort(notOk.begin(), notOk.end(), [](const TStudyRun* a, const TStudyRun* b) { return a->Run < b->Run; });
  QStringList parts;
  if (!notOk.empty()) {
    const auto n = static_cast<qsizetype>(notOk.size());
    QString text = QString(QChar(0x00D7)) + QLatin1Char(' ') +
                   (n == 1 ? QStringLiteral("1 run not ok") : QStringLiteral("%1 runs not ok").arg(n));
    constexpr qsizetype kListed = 5, kNamed = 8;
    QStringList runs;
    if (n <= kListed) {
      for (const TStudyRun* r : notOk)
        runs << QStringLiteral("run %1 (%2)").arg(r->Run).arg(QString::fromLatin1(StatusName(r->Status)));
      text += QStringLiteral(": ") + runs.join(QStringLiteral(", "));
    } else {
      QStringList counts;
      for (std::size_t k = 0; k < kRunStatuses; ++k) {
        const auto status = static_cast<TRunStatus>(k);
        const auto count =
            std::count_if(notOk.begin(), notOk.end(), [status](const TStudyRun* r) { return r->Status == status; });
        if (count > 0) counts << QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(StatusName(status)));
      }
      for (qsizetype i = 0; i < std::min(n, kNamed); ++i)
        runs << QString::number(notOk[static_cast<std::size_t>(i)]->Run);
      text += QStringLiteral(" (") + counts.join(QStringLiteral(", ")) + QStringLiteral("): runs ") +
              runs.join(QStringLiteral(", "));
      if (n > kNamed) text += QStringLiteral(" and %1 more").arg(n - kNamed);
    }
    parts << text;
  }
  if (s.Runs.size() < s.Expected)
    parts << QStringLiteral("%1 of the %2 runs missing from the table").arg(s.Expected - s.Runs.size()).arg(s.Expected);
  return parts.join(QStringLiteral("; "));
}

void AddNote(QCustomPlot& plot, const QString& text) {
  if (text.isEmpty()) return;
  QFont font = plot.font();
  font.setPointSizeF(font.pointSizeF() * 0.95);
  auto* note = new QCPTextElement(&plot, text, font);
  note->setTextColor(QColor(60, 60, 60));
  note->setObjectName(QStringLiteral("studyNote"));
  QCPLayoutGrid* layout = plot.plotLayout();
  const int row = layout->rowCount();
  layout->addElement(row, 0, note);
  layout->setRowStretchFactor(row, 0.001);
}

// --- The three looks --------------------------------------------------------------

// The column against axis `across`, one curve per value of axis `family`
// when there is one.
void PlotCurves(QCustomPlot& plot, const TStudyData& s, std::size_t column, std::size_t across,
                std::optional<std::size_t> family) {
  const QLocale locale = plot.locale();
  const TParam xp = s.Axes[across].Parameter;
  const TCellAxis xs(s.Axes[across].Values);
  QCPAxis* x = plot.xAxis;
  QCPAxis* y = plot.yAxis;
  x->setLabel(AxisTitle(xp));
  y->setLabel(StudyColumnTitle(s.Columns[column]));
  if (Named(xp)) {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (double v : xs.Values()) ticker->addTick(v, ShownValue(xp, v, locale));
    x->setTicker(ticker);
  } else if (xs.Spacing() == TSpacing::Log) {
    x->setScaleType(QCPAxis::stLogarithmic);
    x->setTicker(QSharedPointer<TLogTicker>::create());
  }

  const std::vector<double> members = family ? Ascending(s.Axes[*family].Values) : std::vector<double>{};
  const std::size_t curves = family ? members.size() : 1;
  std::vector<QCPGraph*> graphs;
  std::vector<QColor> colors;
  QCPColorGradient many = MapGradient();  // not const: its colour lookup fills a cache
  for (std::size_t k = 0; k < curves; ++k) {
    // A few members tell apart best by the palette; many read as an order.
    const QColor color =
        curves <= 8
            ? CurveColor(static_cast<int>(k))
            : QColor(many.color(0.85 * static_cast<double>(k) / static_cast<double>(curves - 1), QCPRange(0, 1)));
    QCPGraph* g = plot.addGraph(x, y);
    g->setName(family ? ValueLabel(s.Axes[*family].Parameter, members[k], locale)
                      : StudyColumnTitle(s.Columns[column]));
    g->setPen(QPen(color, 1.5));
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 6));
    graphs.push_back(g);
    colors.push_back(color);
  }
  for (const TStudyRun& r : s.Runs) {
    const std::size_t k = family ? NearestIndex(members, r.At[*family]) : 0;
    const double value = std::isfinite(r.Values[column]) ? r.Values[column] : kNaN;
    graphs[k]->addData(r.At[across], value);
    if (r.Status != TRunStatus::Ok) CrossRun(plot, r.Run, r.At[across], value, colors[k].darker(130));
  }

  if (family) {
    LegendBelow(plot);
    plot.legend->setWrap(std::min<int>(static_cast<int>(curves), 6));
  } else {
    plot.legend->setVisible(false);
  }
  // The axis' whole range, whatever has a value, and some air around the
  // points, so that markers at the ends are whole.
  const double first = xs.Values().front(), last = xs.Values().back();
  if (Named(xp) || first == last) {
    x->setRange(first - 0.5, last + 0.5);
  } else if (x->scaleType() == QCPAxis::stLogarithmic) {
    const double air = std::pow(last / first, 0.05);
    x->setRange(first / air, last * air);
  } else {
    x->setRange(first - 0.05 * (last - first), last + 0.05 * (last - first));
  }
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const TStudyRun& r : s.Runs)
    if (std::isfinite(r.Values[column])) lo = std::min(lo, r.Values[column]), hi = std::max(hi, r.Values[column]);
  if (lo > hi) {
    y->setRange(0, 1);  // no value at all: the crosses at the foot say why
  } else if (lo == hi) {
    y->setRange(lo - 0.5 * std::max(std::abs(lo), 1e-3), hi + 0.5 * std::max(std::abs(hi), 1e-3));
  } else {
    y->setRange(lo - 0.05 * (hi - lo), hi + 0.05 * (hi - lo));
  }
}

// The column as a map over both axes, with contour lines.
void PlotMap(QCustomPlot& plot, const TStudyData& s, std::size_t column) {
  const TCellAxis xs(s.Axes[0].Values), ys(s.Axes[1].Values);
  QCPAxis* x = plot.xAxis;
  QCPAxis* y = plot.yAxis;
  x->setLabel(AxisTitle(s.Axes[0].Parameter));
  y->setLabel(AxisTitle(s.Axes[1].Parameter));
  x->setTicker(QSharedPointer<TCellTicker>::create(xs));
  y->setTicker(QSharedPointer<TCellTicker>::create(ys));
  plot.legend->setVisible(false);

  TCellValues z(xs.Size(), ys.Size());
  for (const TStudyRun& r : s.Runs) z.At(xs.CellOf(r.At[0]), ys.CellOf(r.At[1])) = r.Values[column];
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  auto* map = new QCPColorMap(x, y);
  map->data()->setSize(static_cast<int>(xs.Size()), static_cast<int>(ys.Size()));
  map->data()->setRange(QCPRange(0, static_cast<double>(xs.Size() - 1)),
                        QCPRange(0, static_cast<double>(ys.Size() - 1)));
  for (std::size_t i = 0; i < xs.Size(); ++i)
    for (std::size_t j = 0; j < ys.Size(); ++j) {
      double& v = z.At(i, j);
      if (!std::isfinite(v)) v = kNaN;  // an infinity has no colour either
      map->data()->setCell(static_cast<int>(i), static_cast<int>(j), v);
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
  map->setInterpolate(false);
  map->setName(StudyColumnTitle(s.Columns[column]));

  auto* scale = new QCPColorScale(&plot);
  plot.plotLayout()->addElement(0, 1, scale);
  scale->setType(QCPAxis::atRight);
  scale->axis()->setLabel(StudyColumnTitle(s.Columns[column]));
  map->setColorScale(scale);  // which gives the map the scale's gradient
  scale->setGradient(MapGradient());
  if (lo <= hi) scale->setDataRange(lo < hi ? QCPRange(lo, hi) : QCPRange(lo - 0.5, hi + 0.5));
  auto* margins = new QCPMarginGroup(&plot);
  plot.axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
  scale->setMarginGroup(QCP::msTop | QCP::msBottom, margins);

  // Contour lines, dark and thin over any colour, each level named once
  // where its longest line has its middle.
  const QLocale locale = plot.locale();
  for (double level : ContourLevels(lo, hi)) {
    const std::vector<std::vector<TPoint>> lines = JoinedLines(ContourSegments(z, level));
    const std::vector<TPoint>* longest = nullptr;  // by its points; a fair measure for a label's room
    for (const std::vector<TPoint>& line : lines) {
      QVector<double> keys, values;
      for (const auto& [px, py] : line) keys.push_back(px), values.push_back(py);
      auto* curve = new QCPCurve(x, y);
      curve->setData(keys, values);
      curve->setPen(QPen(QColor(20, 20, 20, 190), 1.2));
      curve->setName(
          QStringLiteral("%1 = %2").arg(QString::fromStdString(s.Columns[column]), locale.toString(level, 'g', 6)));
      curve->setProperty(kContourLevelProperty, level);
      curve->removeFromLegend();
      if (!longest || line.size() > longest->size()) longest = &line;
    }
    if (!longest) continue;
    auto* label = new QCPItemText(&plot);
    label->setText(locale.toString(level, 'g', 6));
    label->position->setAxes(x, y);
    const TPoint middle = Halfway(*longest);
    label->position->setCoords(middle.first, middle.second);
    label->setPositionAlignment(Qt::AlignCenter);
    label->setBrush(QColor(255, 255, 255, 190));
    label->setPadding(QMargins(2, 0, 2, 0));
    QFont font = plot.font();
    font.setPointSizeF(font.pointSizeF() * 0.95);
    label->setFont(font);
  }

  // Crosses bright enough for the dark end of the scale and the grey of a
  // missing value alike.
  for (const TStudyRun& r : s.Runs)
    if (r.Status != TRunStatus::Ok)
      CrossRun(plot, r.Run, static_cast<double>(xs.CellOf(r.At[0])), static_cast<double>(ys.CellOf(r.At[1])),
               QColor(220, 20, 60));

  x->setRange(-0.5, static_cast<double>(xs.Size()) - 0.5);
  y->setRange(-0.5, static_cast<double>(ys.Size()) - 0.5);
}

}  // namespace

QString StudyColumnTitle(const std::string& column) {
  // "apex_sim_m: simulated apex (m)": the column, its title where it says
  // more, its unit; a number that stands for a name says which.
  QString title = QString::fromStdString(column);
  const std::optional<TTableLayout> named = LayoutNamed({column});
  if (!named) return title;
  const TColumn& c = named->front();
  std::string what, unit;
  if (c.Kind == TColumn::TKind::Param) {
    const TParamInfo& info = InfoOf(c.Param);
    what = info.Title;
    unit = info.Unit;
    if (info.Numbers) what += std::string(" (0 ") + info.Choices[0] + ", 1 " + info.Choices[1] + ")";
    if (info.Type == TParamType::Toggle) what += " (1 on)";
  } else if (c.Kind == TColumn::TKind::Result) {
    what = InfoOf(c.Result).Title;
    unit = InfoOf(c.Result).Unit;
  }
  if (!what.empty() && what != column) title += QStringLiteral(": ") + QString::fromStdString(what);
  if (!unit.empty()) title += QStringLiteral(" (") + QString::fromStdString(unit) + QLatin1Char(')');
  return title;
}

void PlotStudy(QCustomPlot& plot, const TStudyData& study, const std::string& column, bool curves) {
  if (study.Axes.empty() || study.Axes.size() > 2)
    throw std::invalid_argument("a study plot shows a study of one or two varied parameters");
  const std::optional<std::size_t> c = study.ColumnIndex(column);
  if (!c) throw std::invalid_argument("the study has no numeric column '" + column + "'");
  if (study.Axes.size() == 1) {
    PlotCurves(plot, study, *c, 0, std::nullopt);
  } else if (curves || Ascending(study.Axes[1].Values).size() < kFewestMapValues) {
    PlotCurves(plot, study, *c, 0, 1);
  } else if (Ascending(study.Axes[0].Values).size() < kFewestMapValues) {
    PlotCurves(plot, study, *c, 1, 0);
  } else {
    PlotMap(plot, study, *c);
  }
  AddNote(plot, StudyNote(study));
}

}  // namespace ringjump
