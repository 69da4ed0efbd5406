#include "frame_strip.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "plot_style.h"

namespace ringjump {

namespace {

// The widest ring and the highest point (m), kept on the plot for the
// scale keeper; and on each time label, the index of its frame.
constexpr const char* kFramesSizeProperty = "ringjumpFramesSize";
constexpr const char* kFrameIndexProperty = "ringjumpFrameIndex";

// Pixels kept free under the floor for the time labels and above the highest ring.
constexpr double kLabelRoom = 30;
constexpr double kTopRoom = 12;
// The least gap between two time labels, in pixels.
constexpr int kLabelGap = 12;
// The least distance between neighbouring frames, in ring widths.
constexpr double kLeastPitch = 1.25;

// Places the frames for the axis rect's size: one scale on both axes (the
// rings stay round), everything in view, the floor just above the time
// labels, and the frames spread evenly over the whole width. Runs after
// every layout, when the axis rect's size is known; the ticks are then set
// up again for the new ranges.
void PlaceFrames(QCustomPlot& plot) {
  const QSizeF size = plot.property(kFramesSizeProperty).toSizeF();
  const QRect rect = plot.axisRect()->rect();
  const double room = rect.height() - kLabelRoom - kTopRoom;
  const int count = plot.plottableCount();
  if (size.isEmpty() || count == 0 || rect.width() < 2 || room < 2) return;
  const double perPixel = std::max(count * kLeastPitch * size.width() / rect.width(), size.height() / room);
  const double pitch = rect.width() * perPixel / count;

  for (int k = 0; k < count; ++k) {
    QCPAbstractPlottable* ring = plot.plottable(k);
    const double shift = pitch * (k + 0.5), moved = shift - ring->property(kXShiftProperty).toDouble();
    auto* curve = qobject_cast<QCPCurve*>(ring);
    for (auto it = curve->data()->begin(); it != curve->data()->end(); ++it) it->key += moved;
    ring->setProperty(kXShiftProperty, shift);
  }
  // Where the labels would run into each other, only every second (third,
  // ...) frame keeps its label.
  int widest = 0;
  for (int i = 0; i < plot.itemCount(); ++i)
    if (auto* label = qobject_cast<QCPItemText*>(plot.item(i)); label && label->property(kFrameIndexProperty).isValid())
      widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(label->text()));
  const double pitchPixels = static_cast<double>(rect.width()) / count;
  const int every = std::max(1, static_cast<int>(std::ceil((widest + kLabelGap) / pitchPixels)));
  for (int i = 0; i < plot.itemCount(); ++i) {
    const QVariant frame = plot.item(i)->property(kFrameIndexProperty);
    if (auto* label = qobject_cast<QCPItemText*>(plot.item(i)); label && frame.isValid()) {
      label->position->setCoords(pitch * (frame.toInt() + 0.5), 0);
      label->setVisible(frame.toInt() % every == 0);
    }
  }
  plot.xAxis->setRange(0, rect.width() * perPixel);
  const double floorAt = -perPixel * kLabelRoom;
  plot.yAxis->setRange(floorAt, floorAt + perPixel * rect.height());
  plot.axisRect()->update(QCPLayoutElement::upPreparation);
}

}  // namespace

void ClearFrameStrip(QCustomPlot& plot) {
  plot.clearPlottables();
  plot.clearItems();
  plot.setProperty(kFramesSizeProperty, QVariant());
}

void PlotFrameStrip(QCustomPlot& plot, const std::vector<TRingFrame>& frames) {
  ClearFrameStrip(plot);
  plot.xAxis->setLabel(QStringLiteral("frames side by side, the time from the release under each"));
  plot.xAxis->setTickLabels(false);
  plot.xAxis->setTicks(false);
  plot.xAxis->grid()->setVisible(false);  // x only places the frames
  plot.yAxis->setLabel(QStringLiteral("height above the floor (m)"));
  plot.legend->setVisible(false);
  plot.setInteractions({});
  if (!plot.property("ringjumpFramesPlaced").toBool()) {
    QObject::connect(&plot, &QCustomPlot::afterLayout, &plot, [&plot] { PlaceFrames(plot); });
    plot.setProperty("ringjumpFramesPlaced", true);
  }

  auto* floor = new QCPItemStraightLine(&plot);
  floor->point1->setCoords(0, 0);
  floor->point2->setCoords(1, 0);
  floor->setPen(QPen(QColor(90, 90, 90), 1.5));
  if (frames.empty()) return;

  double width = 0, top = 0;
  for (const TRingFrame& f : frames)
    for (const TVec2& p : f.Nodes) {
      width = std::max(width, 2 * std::abs(p.X));
      top = std::max(top, p.Y);
    }
  const QLocale locale;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    auto* ring = new QCPCurve(plot.xAxis, plot.yAxis);
    const QString time = locale.toString(frames[k].SinceRelease * 1e3, 'f', 1) + QStringLiteral(" ms");
    ring->setName(QStringLiteral("t = ") + time);
    ring->setProperty(kXShiftProperty, 0.0);  // placed side by side at the layout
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
    label->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setPadding(QMargins(0, 6, 0, 0));
  }
  plot.setProperty(kFramesSizeProperty, QSizeF(width, top));
}

}  // namespace ringjump
