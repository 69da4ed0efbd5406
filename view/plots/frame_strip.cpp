#include "frame_strip.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "plot_style.h"

namespace ringjump {

namespace {

// The widest ring and the tallest ring (m), and the highest point of all,
// kept on the plot for the scale keeper; on each ring its lowest point (m);
// on each time label, the index of its frame and its texts.
constexpr const char* kFramesSizeProperty = "ringjumpFramesSize";
constexpr const char* kFramesTopProperty = "ringjumpFramesTop";
constexpr const char* kLiftProperty = "ringjumpLift";
constexpr const char* kFrameIndexProperty = "ringjumpFrameIndex";
constexpr const char* kTimeTextProperty = "ringjumpTimeText";
constexpr const char* kLiftTextProperty = "ringjumpLiftText";
constexpr const char* kApexProperty = "ringjumpApex";
constexpr const char* kPlacedProperty = "ringjumpFramesPlaced";
constexpr const char* kNoteProperty = "ringjumpFramesNote";  // on the note, its text unbroken

// Pixels kept free above the highest ring and between the floor and the labels.
constexpr double kTopRoom = 12;
constexpr double kLabelPadding = 6;
// The least gap between two time labels, in pixels, and the smallest
// font they shrink to before some are left out.
constexpr int kLabelGap = 10;
constexpr double kSmallestLabelPoints = 6.5;
// The least distance between neighbouring frames, in ring widths.
constexpr double kLeastPitch = 1.25;
// Heights are compressed only where that draws the rings this much larger;
// and never so far that the rings grow beyond four times their true-height
// size, so the flight keeps a visible rise.
constexpr double kWorthCompressing = 1.5;
constexpr double kMostEnlarged = 4.0;

// Height ticks from the floor up: below it lie the frames' labels, not heights.
class TFloorUpTicker : public QCPAxisTicker {
 protected:
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
    QVector<double> ticks = QCPAxisTicker::createTickVector(tickStep, range);
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [tickStep](double t) { return t < -1e-9 * tickStep; }),
                ticks.end());
    return ticks;
  }
};

// The frame labels, their frames' indices with them.
std::vector<std::pair<QCPItemText*, int>> FrameLabels(QCustomPlot& plot) {
  std::vector<std::pair<QCPItemText*, int>> labels;
  for (int i = 0; i < plot.itemCount(); ++i)
    if (auto* label = qobject_cast<QCPItemText*>(plot.item(i)))
      if (const QVariant frame = label->property(kFrameIndexProperty); frame.isValid())
        labels.emplace_back(label, frame.toInt());
  return labels;
}

// The widest line of a label's text in its font.
int WidestLine(const QCPItemText& label) {
  const QFontMetrics metrics(label.font());
  int widest = 0;
  for (const QString& line : label.text().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// The note over the frames, if the strip has one.
QCPItemText* NoteOf(QCustomPlot& plot) {
  for (int i = 0; i < plot.itemCount(); ++i)
    if (auto* note = qobject_cast<QCPItemText*>(plot.item(i)); note && note->property(kNoteProperty).isValid())
      return note;
  return nullptr;
}

// Places the frames for the axis rect's size: one scale on both axes (the
// rings stay round), everything in view, the floor just above the labels,
// and the frames spread evenly over the whole width. Heights above the
// floor are compressed where the rings would otherwise be drawn small.
// Where the width sets the scale, the strip is only as tall as its rings:
// the height left over goes above and below the whole plot, so the height
// axis ends just above the highest ring. The ticks are then set up again
// for the new ranges.
void PlaceFramesOnce(QCustomPlot& plot) {
  const QSizeF size = plot.property(kFramesSizeProperty).toSizeF();
  const double top = plot.property(kFramesTopProperty).toDouble();
  const QRect rect = plot.axisRect()->rect();
  const int count = plot.plottableCount();
  const auto labels = FrameLabels(plot);
  if (size.isEmpty() || count == 0 || rect.width() < 2) return;
  // The height the axes would have without the room given away above and below.
  const QMargins given = plot.plotLayout()->margins();
  const int height = rect.height() + given.top() + given.bottom();

  // The note over the frames, in as many lines as the width needs, and room for them.
  const QFontMetrics lineMetrics(plot.font());
  double topRoom = kTopRoom;
  if (QCPItemText* note = NoteOf(plot)) {
    note->setText(WrapText(note->property(kNoteProperty).toString(), note->font(), std::max(40, rect.width() - 10)));
    const auto lines = static_cast<double>(note->text().count(QLatin1Char('\n')) + 1);
    topRoom += QFontMetrics(note->font()).lineSpacing() * lines + note->position->coords().y() * height;
  }

  // Scales in metres per pixel: heights to scale, or only the rings' own.
  const auto scales = [&](int lines) {
    const double room = height - topRoom - kLabelPadding - lines * lineMetrics.lineSpacing();
    const double byWidth = count * kLeastPitch * size.width() / rect.width();
    return std::pair(std::max(byWidth, top / room), std::max(byWidth, size.height() / room));
  };
  const auto [trueScale, shapeScale] = scales(2);
  const bool compressed = trueScale > kWorthCompressing * shapeScale;
  for (const auto& [label, frame] : labels) {
    QString text = label->property(kTimeTextProperty).toString();
    if (label->property(kApexProperty).toBool()) text += QStringLiteral(", apex");
    if (compressed) text += QLatin1Char('\n') + label->property(kLiftTextProperty).toString();
    label->setText(text);
  }
  const int lines = compressed ? 2 : 1;
  const double labelRoom = kLabelPadding + lines * lineMetrics.lineSpacing();
  const double room = height - labelRoom - topRoom;
  if (room < 2) return;
  const auto [trueFit, shapeFit] = scales(lines);
  const double perPixel = compressed ? std::max(shapeFit, trueFit / kMostEnlarged) : trueFit;
  // How much of each ring's lift above the floor is drawn: all of it, or as
  // much as lets every ring fit.
  double kept = 1;
  if (compressed)
    for (int k = 0; k < count; ++k) {
      const QCPAbstractPlottable* ring = plot.plottable(k);
      const double lift = ring->property(kLiftProperty).toDouble();
      auto* curve = qobject_cast<const QCPCurve*>(ring);
      double highest = 0, lowest = 0;
      bool first = true;
      const double shiftY = ring->property(kYShiftProperty).toDouble();
      for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it, first = false) {
        highest = first ? it->value - shiftY : std::max(highest, it->value - shiftY);
        lowest = first ? it->value - shiftY : std::min(lowest, it->value - shiftY);
      }
      if (lift > 0) kept = std::min(kept, std::max(0.0, (room * perPixel - (highest - lowest)) / lift));
    }

  const double pitch = rect.width() * perPixel / count;
  double drawnTop = 0;  // m, the highest point as drawn
  for (int k = 0; k < count; ++k) {
    QCPAbstractPlottable* ring = plot.plottable(k);
    const double shiftX = pitch * (k + 0.5), movedX = shiftX - ring->property(kXShiftProperty).toDouble();
    const double shiftY = (kept - 1) * ring->property(kLiftProperty).toDouble();
    const double movedY = shiftY - ring->property(kYShiftProperty).toDouble();
    auto* curve = qobject_cast<QCPCurve*>(ring);
    for (auto it = curve->data()->begin(); it != curve->data()->end(); ++it) {
      it->key += movedX;
      it->value += movedY;
      drawnTop = std::max(drawnTop, it->value);
    }
    ring->setProperty(kXShiftProperty, shiftX);
    ring->setProperty(kYShiftProperty, shiftY);
  }
  plot.yAxis->setTicks(!compressed);
  plot.yAxis->setTickLabels(!compressed);
  plot.yAxis->grid()->setVisible(!compressed);
  plot.yAxis->setLabel(compressed ? QStringLiteral("height above the floor, compressed (each frame's lowest point "
                                                   "under it)")
                                  : QStringLiteral("height above the floor (m)"));
  // What the rings leave of the height, shared above and below the plot.
  const int needed = static_cast<int>(std::ceil(labelRoom + drawnTop / perPixel + topRoom));
  const int spare = std::max(0, height - needed);
  plot.plotLayout()->setMargins(QMargins(0, spare / 2, 0, spare - spare / 2));

  // Every frame keeps its label where the labels fit, in a smaller font if
  // need be; where they do not, every second (third, ...) frame and the last.
  const double pitchPixels = static_cast<double>(rect.width()) / count;
  QFont font = plot.font();
  int widest = 0;
  for (;;) {
    widest = 0;
    for (const auto& [label, frame] : labels) {
      label->setFont(font);
      widest = std::max(widest, WidestLine(*label));
    }
    if (widest + kLabelGap <= pitchPixels || font.pointSizeF() <= kSmallestLabelPoints) break;
    font.setPointSizeF(std::max(kSmallestLabelPoints, font.pointSizeF() - 0.5));
  }
  const int every = std::max(1, static_cast<int>(std::ceil((widest + kLabelGap) / pitchPixels)));
  const int last = count - 1;
  // Each label under its frame, or moved in just enough to stay whole at the
  // ends; from the last one leftwards, a label that would touch the one
  // right of it is left out.
  double freeUpTo = rect.right() + 1.0 + kLabelGap;  // px, the left end of the label shown right of these
  auto byFrame = labels;
  std::sort(byFrame.begin(), byFrame.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [label, frame] : byFrame) {
    const double half = WidestLine(*label) / 2.0;
    const double under = rect.left() + pitchPixels * (frame + 0.5);
    const double centre = std::max(rect.left() + 1.0 + half, std::min(rect.right() - half, under));
    const bool shown = (frame == last || frame % every == 0) && centre + half + kLabelGap <= freeUpTo;
    label->setVisible(shown);
    if (shown) freeUpTo = centre - half;
    label->position->setCoords(perPixel * (centre - rect.left()), 0);
  }
  plot.xAxis->setRange(0, rect.width() * perPixel);
  const double floorAt = -perPixel * labelRoom;
  plot.yAxis->setRange(floorAt, floorAt + perPixel * rect.height());
}

// PlaceFramesOnce until the layout stands: the ranges' tick labels, the
// axis titles wrapped to the axes and the room given away change the axis
// rect, which changes the scale, which changes the tick labels. The axis
// rect's margins only grow while it settles, so that it does. Runs after
// every layout.
void PlaceFrames(QCustomPlot& plot) {
  QCPAxisRect* axes = plot.axisRect();
  axes->setMinimumMargins(QMargins());
  QMargins least;
  for (int round = 0; round < 8; ++round) {
    const QRect before = axes->rect();
    PlaceFramesOnce(plot);
    WrapTextsToLayout(plot);
    RelayOut(plot);
    if (axes->rect() == before) return;
    const QMargins now = axes->margins();
    least = QMargins(std::max(least.left(), now.left()), std::max(least.top(), now.top()),
                     std::max(least.right(), now.right()), std::max(least.bottom(), now.bottom()));
    axes->setMinimumMargins(least);
  }
  PlaceFramesOnce(plot);  // the ranges for the rect as it stands
  axes->update(QCPLayoutElement::upPreparation);
}

}  // namespace

TFrameStripText FrameStripTextOf(const TJumpMetrics& metrics, std::size_t frames) {
  TFrameStripText text;
  if (frames == 0) {
    text.LastIsApex = false;
    text.Note = QStringLiteral("No frames were recorded for this run.");
  } else if (std::isnan(metrics.LiftoffTime)) {
    text.LastIsApex = false;
    text.Note = QStringLiteral("No flight: the ring did not lift off. The frames show it after the release.");
  } else if (std::isnan(metrics.ApexSim)) {
    text.LastIsApex = false;
    text.Note = QStringLiteral("No apex was found in the flight: the last frame is the end of the run.");
  }
  return text;
}

void ClearFrameStrip(QCustomPlot& plot) {
  plot.clearPlottables();
  plot.clearItems();
  plot.setProperty(kFramesSizeProperty, QVariant());
  plot.setProperty(kFramesTopProperty, QVariant());
  plot.plotLayout()->setMargins(QMargins());
}

void PlotFrameStrip(QCustomPlot& plot, const std::vector<TRingFrame>& frames, const TFrameStripText& text) {
  ClearFrameStrip(plot);
  plot.xAxis->setLabel(QStringLiteral("frames side by side, the time from the release under each"));
  plot.xAxis->setTickLabels(false);
  plot.xAxis->setTicks(false);
  plot.xAxis->grid()->setVisible(false);  // x only places the frames
  plot.yAxis->setLabel(QStringLiteral("height above the floor (m)"));
  plot.yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new TFloorUpTicker));
  plot.yAxis->setTicks(true);
  plot.yAxis->setTickLabels(true);
  plot.yAxis->grid()->setVisible(true);
  plot.legend->setVisible(false);
  plot.setInteractions({});
  if (!plot.property(kPlacedProperty).toBool()) {
    QObject::connect(&plot, &QCustomPlot::afterLayout, &plot, [&plot] { PlaceFrames(plot); });
    plot.setProperty(kPlacedProperty, true);
  }

  auto* floor = new QCPItemStraightLine(&plot);
  floor->point1->setCoords(0, 0);
  floor->point2->setCoords(1, 0);
  floor->setPen(QPen(QColor(90, 90, 90), 1.5));
  const QString& note = text.Note;
  if (!note.isEmpty()) {
    auto* shown = new QCPItemText(&plot);
    shown->position->setType(QCPItemPosition::ptAxisRectRatio);
    shown->position->setCoords(0.5, 0.04);
    shown->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    shown->setText(note);
    shown->setProperty(kNoteProperty, note);
    shown->setColor(QColor(150, 60, 20));
  }
  if (frames.empty()) return;

  double width = 0, height = 0, top = 0;
  const QLocale locale;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    double lowest = 0, highest = 0;
    for (std::size_t i = 0; i < frames[k].Nodes.size(); ++i) {
      const TVec2 p = frames[k].Nodes[i];
      width = std::max(width, 2 * std::abs(p.X));
      lowest = i == 0 ? p.Y : std::min(lowest, p.Y);
      highest = i == 0 ? p.Y : std::max(highest, p.Y);
    }
    height = std::max(height, highest - lowest);
    top = std::max(top, highest);

    auto* ring = new QCPCurve(plot.xAxis, plot.yAxis);
    const QString time = locale.toString(frames[k].SinceRelease * 1e3, 'f', 1) + QStringLiteral(" ms");
    ring->setName(QStringLiteral("t = ") + time);
    ring->setProperty(kXShiftProperty, 0.0);  // placed side by side at the layout
    ring->setProperty(kYShiftProperty, 0.0);
    ring->setProperty(kLiftProperty, std::max(0.0, lowest));
    ring->setPen(QPen(CurveColor(0), 2));
    ring->setBrush(QColor(31, 119, 180, 30));
    QVector<double> t, x, y;
    for (std::size_t i = 0; i < frames[k].Nodes.size(); ++i) {
      t.push_back(static_cast<double>(i));
      x.push_back(frames[k].Nodes[i].X);
      y.push_back(frames[k].Nodes[i].Y);
    }
    ring->setData(t, x, y, true);

    auto* label = new QCPItemText(&plot);
    label->setText(time);
    label->setProperty(kFrameIndexProperty, static_cast<int>(k));
    label->setProperty(kTimeTextProperty, time);
    label->setProperty(kLiftTextProperty, locale.toString(std::max(0.0, lowest), 'f', 3) + QStringLiteral(" m"));
    label->setProperty(kApexProperty, text.LastIsApex && k + 1 == frames.size());
    label->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setPadding(QMargins(0, static_cast<int>(kLabelPadding), 0, 0));
  }
  plot.setProperty(kFramesSizeProperty, QSizeF(width, height));
  plot.setProperty(kFramesTopProperty, top);
}

}  // namespace ringjump
