#include "sweep_plot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "fit_plot.h"
#include "formats/table_layout.h"
#include "plot_style.h"
#include "study_plot.h"

namespace ringjump {

namespace {

// Non-finite values cannot be placed on an axis: they become gaps.
double Plottable(double v) { return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN(); }

// The unit in a title's closing parentheses, empty when it has none.
QString UnitIn(const QString& title) {
  if (!title.endsWith(QLatin1Char(')'))) return {};
  const qsizetype open = title.lastIndexOf(QLatin1Char('('));
  return open < 0 ? QString() : title.mid(open + 1, title.size() - open - 2);
}

// A title without its unit.
QString QuantityIn(const QString& title) {
  const QString unit = UnitIn(title);
  return unit.isEmpty() ? title : title.left(title.size() - unit.size() - 2).trimmed();
}

// The columns of one set of curves differ by dash and marker as well as by colour.
constexpr Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DashDotLine, Qt::DotLine, Qt::DashDotDotLine};
constexpr QCPScatterStyle::ScatterShape kMarkers[] = {QCPScatterStyle::ssCircle, QCPScatterStyle::ssSquare,
                                                      QCPScatterStyle::ssTriangle, QCPScatterStyle::ssDiamond,
                                                      QCPScatterStyle::ssTriangleInverted};

const char* OutcomeText(TJumpOutcome o) {
  switch (o) {
    case TJumpOutcome::NoLiftoff: return "no lift-off";
    case TJumpOutcome::NoApex: return "no apex";
    case TJumpOutcome::NoJump: return "no jump (folded or unstable)";
    case TJumpOutcome::Jump: break;
  }
  return "";
}

// A run that lifted off but found no apex is told from one that never did.
QString MarkOf(TJumpOutcome o) { return o == TJumpOutcome::NoApex ? QString(QChar(0x25B3)) : QString(QChar(0x00D7)); }

}  // namespace

QString SweepColumnTitle(const std::string& column) {
  // A result by its title and unit, "simulated apex (m)"; anything else as a study names it.
  if (const std::optional<TResult> r = ResultNamed(column)) {
    const TResultInfo& info = InfoOf(*r);
    const QString title = QString::fromLatin1(info.Title);
    return *info.Unit ? title + QStringLiteral(" (") + QString::fromLatin1(info.Unit) + QLatin1Char(')') : title;
  }
  return StudyColumnTitle(column);
}

TSweepPlot::TSweepPlot(QCustomPlot& plot, std::vector<std::string> columns)
    : plot_(plot), columns_(std::move(columns)) {
  // A panel per unit, in the order the units first appear.
  std::vector<QString> units;
  std::vector<QStringList> quantities;
  panelOf_.reserve(columns_.size());
  for (const std::string& c : columns_) {
    const QString title = SweepColumnTitle(c);
    const QString unit = UnitIn(title);
    auto at = std::find(units.begin(), units.end(), unit);
    if (at == units.end() || unit.isEmpty()) {
      units.push_back(unit);
      quantities.emplace_back();
      at = units.end() - 1;
    }
    const auto panel = static_cast<std::size_t>(at - units.begin());
    panelOf_.push_back(panel);
    quantities[panel] << QuantityIn(title);
  }
  if (units.empty()) units.emplace_back(), quantities.emplace_back();

  QCPLayoutGrid* layout = plot_.plotLayout();
  auto* margins = new QCPMarginGroup(&plot_);
  panels_.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    QCPAxisRect* rect = i == 0 ? plot_.axisRect() : new QCPAxisRect(&plot_);
    if (i > 0) {
      const int row = layout->rowCount();
      layout->addElement(row, 0, rect);
      layout->setRowStretchFactor(row, 0.7);
    }
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    const QString unit = units[i];
    // The two apexes are one quantity, two ways to get it.
    const bool apexes = quantities[i] == QStringList{QStringLiteral("apex estimate"), QStringLiteral("simulated apex")};
    rect->axis(QCPAxis::atLeft)
        ->setLabel((apexes ? QStringLiteral("apex height") : quantities[i].join(QStringLiteral(", "))) +
                   (unit.isEmpty() ? QString() : QStringLiteral(" (") + unit + QLatin1Char(')')));
    // One length axis for all panels: ranges follow each other.
    if (i > 0) {
      QCPAxis* above = panels_.back()->axis(QCPAxis::atBottom);
      QCPAxis* here = rect->axis(QCPAxis::atBottom);
      QObject::connect(above, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), here,
                       qOverload<const QCPRange&>(&QCPAxis::setRange));
      QObject::connect(here, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), above,
                       qOverload<const QCPRange&>(&QCPAxis::setRange));
    }
    panels_.push_back(rect);
  }
  panels_.back()->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("ring length (m)"));
  // The lengths are read off the lowest panel; above it they would only take room.
  for (std::size_t i = 0; i + 1 < panels_.size(); ++i) panels_[i]->axis(QCPAxis::atBottom)->setTickLabels(false);
  // Nor need the panels the room between them that QCustomPlot keeps for
  // tick labels and titles by default.
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    QCP::MarginSides automatic = QCP::msLeft | QCP::msRight;
    if (i == 0) automatic |= QCP::msTop;
    if (i + 1 == panels_.size()) automatic |= QCP::msBottom;
    panels_[i]->setAutoMargins(automatic);
    panels_[i]->setMargins(QMargins(0, 6, 0, 8));
  }
  // Below the panels, where it covers no point.
  LegendBelow(plot_);
}

int TSweepPlot::AddInput(const QString& label) {
  const int index = static_cast<int>(inputs_.size());
  const QString prefix = label.isEmpty() ? QString() : label + QStringLiteral(": ");
  std::vector<QCPGraph*> curves;
  curves.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    QCPAxisRect* rect = panels_[panelOf_[c]];
    QCPGraph* g = plot_.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    g->setName(prefix + SweepColumnTitle(columns_[c]));
    const int k = static_cast<int>(c);
    g->setPen(QPen(CurveColor(index * static_cast<int>(columns_.size()) + k), 1.5, kDashes[k % std::size(kDashes)]));
    g->setScatterStyle(QCPScatterStyle(kMarkers[k % std::size(kMarkers)], 7));
    curves.push_back(g);
  }
  inputs_.push_back(std::move(curves));
  labels_.push_back(label);
  return index;
}

void TSweepPlot::AddPoint(int input, const TSweepPoint& p) {
  const std::vector<QCPGraph*>& curves = inputs_.at(static_cast<std::size_t>(input));
  const double length = Plottable(p.Length);
  for (std::size_t c = 0; c < curves.size(); ++c)
    curves[c]->addData(length, c < p.Values.size() ? Plottable(p.Values[c]) : Plottable(NAN));
  if (p.Outcome == TJumpOutcome::Jump || !std::isfinite(length)) return;
  missed_.push_back({input, length, p.Outcome});
  // A cross on the length axis of every panel, in the input's colour.
  const QColor color = curves.empty() ? QColor(Qt::black) : curves.front()->pen().color().darker(130);
  for (QCPAxisRect* rect : panels_) {
    auto* mark = new QCPItemText(&plot_);
    mark->setText(MarkOf(p.Outcome));
    QFont font = plot_.font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    mark->setFont(font);
    mark->setColor(color);
    mark->setClipToAxisRect(false);
    mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    mark->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    mark->position->setAxisRect(rect);
    mark->position->setTypeX(QCPItemPosition::ptPlotCoords);
    mark->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    mark->position->setCoords(length, 1.0);
    marks_.push_back(mark);
  }
  UpdateNote();
}

void TSweepPlot::UpdateNote() {
  const QLocale locale = plot_.locale();
  QStringList parts;
  for (TJumpOutcome o : {TJumpOutcome::NoLiftoff, TJumpOutcome::NoApex, TJumpOutcome::NoJump}) {
    QStringList runs;
    for (const TMissed& m : missed_) {
      if (m.Outcome != o) continue;
      const QString& label = labels_[static_cast<std::size_t>(m.Input)];
      runs << locale.toString(m.Length, 'g', 6) + QStringLiteral(" m") +
                  (label.isEmpty() ? QString() : QStringLiteral(" (") + label + QLatin1Char(')'));
    }
    constexpr qsizetype kListed = 8;
    if (runs.size() > kListed) {
      const qsizetype more = runs.size() - kListed;
      runs = runs.mid(0, kListed);
      runs << QStringLiteral("and %1 more").arg(more);
    }
    if (!runs.isEmpty())
      parts << MarkOf(o) + QLatin1Char(' ') + QString::fromLatin1(OutcomeText(o)) + QStringLiteral(": ") +
                   runs.join(QStringLiteral(", "));
  }
  const QString text = parts.join(QStringLiteral("; "));
  if (text.isEmpty()) {
    if (note_) {
      plot_.plotLayout()->remove(note_);
      plot_.plotLayout()->simplify();
      note_ = nullptr;
    }
    return;
  }
  if (!note_) {
    QFont font = plot_.font();
    font.setPointSizeF(font.pointSizeF() * 0.95);
    note_ = new QCPTextElement(&plot_, text, font);
    note_->setTextColor(QColor(60, 60, 60));
    note_->setObjectName(QStringLiteral("sweepNote"));
    QCPLayoutGrid* layout = plot_.plotLayout();
    const int row = layout->rowCount();
    layout->addElement(row, 0, note_);
    layout->setRowStretchFactor(row, 0.001);
  }
  note_->setText(text);
}

void TSweepPlot::AddMeasured(const TMeasuredPoints& points, const QString& label) {
  const auto at = std::find(columns_.begin(), columns_.end(), points.Column);
  if (at == columns_.end()) {
    std::string shown;
    for (const std::string& c : columns_) shown += (shown.empty() ? "" : ",") + c;
    throw std::invalid_argument("the plot draws " + shown + ", not " + points.Column +
                                ": name it with --columns to put its measurements beside it");
  }
  QCPAxisRect* rect = panels_[panelOf_[static_cast<std::size_t>(at - columns_.begin())]];
  AddMeasuredPoints(plot_, rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft), points, label);
  plot_.legend->setVisible(true);
}

void TSweepPlot::Fit() {
  QCPAxis* length = panels_.back()->axis(QCPAxis::atBottom);
  // Every panel's points (measurements may sit in one panel only), and the
  // lengths of runs that drew no point, belong on the axis.
  double from = std::numeric_limits<double>::infinity(), to = -from;
  for (QCPAxisRect* rect : panels_) {
    const auto [lo, hi] = DataSpan(plot_, rect->axis(QCPAxis::atBottom));
    from = std::min(from, lo), to = std::max(to, hi);
  }
  for (const TMissed& m : missed_) from = std::min(from, m.Length), to = std::max(to, m.Length);
  FitAxisToData(length, from, to);
  for (QCPAxisRect* rect : panels_) {
    QCPAxis* value = rect->axis(QCPAxis::atLeft);
    const auto [vlo, vhi] = DataSpan(plot_, value);
    FitAxisToData(value, vlo, vhi);
  }
}

void TSweepPlot::Clear() {
  for (const std::vector<QCPGraph*>& curves : inputs_)
    for (QCPGraph* g : curves) plot_.removeGraph(g);
  for (QCPAbstractItem* mark : marks_) plot_.removeItem(mark);
  inputs_.clear();
  labels_.clear();
  marks_.clear();
  missed_.clear();
  UpdateNote();
}

}  // namespace ringjump
