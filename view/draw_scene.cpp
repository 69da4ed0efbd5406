#include "draw_scene.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <cmath>

#include "model/physics/constants.h"
#include "model/ring.h"
#include "text/locale_separator.h"
#include "text/number_text.h"

namespace ringjump {

namespace {

// A one-pixel horizontal line across columns left..right at height y.
void HorizontalLine(QPainter& p, const TViewState& view, int left, int right, double y) {
  const int row = ScreenY(view, y);
  p.drawLine(left, row, right, row);
}

// Background, floor, 1 m line and the ten 5 cm ticks; none of them moves
// with ViewOffsetX. With the scale, the floor stands on a hatched ground and
// the 1 m line is a dashed grey line, so that a ring jumping past it does
// not seem to cross a second floor.
void DrawBackground(QPainter& p, const TViewState& view, bool scale) {
  p.fillRect(0, 0, view.ImageWidth, view.ImageHeight, QColor(SceneBlack));
  const int floorRow = ScreenY(view, 0.0);
  if (scale && floorRow + 1 < view.ImageHeight)
    p.fillRect(QRect(0, floorRow + 1, view.ImageWidth, view.ImageHeight - floorRow - 1),
               QBrush(QColor(SceneGroundColour), Qt::BDiagPattern));
  p.setPen(QColor(SceneSilver));
  HorizontalLine(p, view, 0, view.ImageWidth, 0.0);
  if (scale) {
    QPen dashed{QColor(SceneScaleLineColour)};
    dashed.setDashPattern({6, 6});
    p.setPen(dashed);
  }
  HorizontalLine(p, view, 0, view.ImageWidth, 1.0);
  p.setPen(QColor(SceneSilver));
  for (int k = 1; k <= 10; ++k) HorizontalLine(p, view, 0, 10, k * 0.05);
}

// Tick spacing of the scale (m) and the highest tick it draws, far above any jump.
constexpr double kTickSpacing = 0.05;
constexpr int kMaxTick = 2000;

// A height as the scale labels it, "0.15 m", in the user's decimal separator.
QString HeightText(double metres, const std::string& separator) {
  return QString::fromStdString(FormatGeneral(metres, separator) + " m");
}

// The scale: ticks on both edges at every 5 cm that the view shows, the
// right edge's mirroring the left's, each with its height beside it; the
// floor and the 1 m line are labelled too. Unantialiased, so the picture
// keeps its few colours.
void DrawScale(QPainter& p, const TViewState& view) {
  QFont font = p.font();
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  p.setPen(QColor(SceneSilver));
  const QFontMetrics metrics(font);
  const std::string sep = UserDecimalSeparator();
  const int right = view.ImageWidth - 1;
  // The height at the image's top row bounds the ticks worth drawing.
  const double topHeight = ((view.ImageHeight - view.BottomMargin) + view.ViewOffsetY) / PixelsPerMeter;
  const auto label = [&](double metres) {
    const int row = ScreenY(view, metres);
    if (row < -metrics.height() || row > view.ImageHeight + metrics.height()) return;
    const QString text = HeightText(metres, sep);
    const int baseline = row + metrics.ascent() / 2;
    p.drawText(14, baseline, text);
    p.drawText(right - 13 - metrics.horizontalAdvance(text), baseline, text);
  };
  for (int k = 1; k <= kMaxTick && k * kTickSpacing <= topHeight + kTickSpacing; ++k) {
    const double metres = k * kTickSpacing;
    if (k > 10) HorizontalLine(p, view, 0, 10, metres);
    HorizontalLine(p, view, right - 10, right, metres);
    label(metres);
  }
  label(0.0);
  label(1.0);
}

// Small unantialiased text, so the picture keeps its few colours.
void UseLabelFont(QPainter& p) {
  QFont font = p.font();
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
}

// The weight hanging from the top node: a cord, a block below it and its
// mass beside it.
void DrawLoad(QPainter& p, const TModel& m, const TViewState& view) {
  const int x = ScreenX(view, m.Pos[0].X);
  const int y = ScreenY(view, m.Pos[0].Y);
  p.setPen(QColor(SceneLoadColour));
  p.setBrush(QColor(SceneLoadColour));
  p.drawLine(x, y + 1, x, y + 7);
  p.drawPolygon(QPolygon({QPoint(x - 4, y + 8), QPoint(x + 4, y + 8), QPoint(x + 7, y + 18), QPoint(x - 7, y + 18)}));
  p.setBrush(Qt::NoBrush);
  UseLabelFont(p);
  p.drawText(x + 11, y + 18, QString::fromStdString(FormatGeneral(m.AttachedLoad, UserDecimalSeparator()) + " kg"));
}

}  // namespace

TDisForceLook DisForceLookOf(const TModel& m) {
  const double gap = 2 * m.Radius * (1 - m.DisForceFraction) - m.Pos[0].Y;  // m, target less the top node
  if (!(std::fabs(gap) * PixelsPerMeter >= DisForceHoldBand)) return TDisForceLook::Holds;
  return gap < 0 ? TDisForceLook::Down : TDisForceLook::Up;
}

namespace {

// The DisForce: its target height as a short dashed mark on the axis, and
// above the top node an arrow the way it pushes with its size in newtons.
// At the target it switches its way from step to step and holds the node
// there: a mark "holds" is drawn then instead of an arrow that would flicker.
void DrawDisForce(QPainter& p, const TModel& m, const TViewState& view) {
  const double target = 2 * m.Radius * (1 - m.DisForceFraction);
  const int x = ScreenX(view, m.Pos[0].X);
  const int y = ScreenY(view, m.Pos[0].Y);
  const int targetRow = ScreenY(view, target);
  QPen pen{QColor(SceneDisForceColour)};
  pen.setStyle(Qt::DashLine);
  p.setPen(pen);
  p.drawLine(x - 14, targetRow, x + 14, targetRow);
  p.setPen(QColor(SceneDisForceColour));
  p.setBrush(QColor(SceneDisForceColour));
  const std::string sep = UserDecimalSeparator();
  const std::string size = FormatGeneral(std::round(10 * m.DisForceScale / m.RingLength) / 10, sep) + " N";
  QString text;
  switch (DisForceLookOf(m)) {
    case TDisForceLook::Down:  // the head touches the node from above
      p.drawLine(x, y - 34, x, y - 8);
      p.drawPolygon(QPolygon({QPoint(x - 4, y - 9), QPoint(x + 4, y - 9), QPoint(x, y - 3)}));
      text = QString::fromStdString("DisForce " + size + " down");
      break;
    case TDisForceLook::Up:  // the arrow leaves the node upwards
      p.drawLine(x, y - 4, x, y - 28);
      p.drawPolygon(QPolygon({QPoint(x - 4, y - 28), QPoint(x + 4, y - 28), QPoint(x, y - 34)}));
      text = QString::fromStdString("DisForce " + size + " up");
      break;
    case TDisForceLook::Holds:  // two heads meeting at the node
      p.drawPolygon(QPolygon({QPoint(x - 4, y - 15), QPoint(x + 4, y - 15), QPoint(x, y - 9)}));
      p.drawPolygon(QPolygon({QPoint(x - 4, y + 15), QPoint(x + 4, y + 15), QPoint(x, y + 9)}));
      text = QString::fromStdString("DisForce holds at " + FormatGeneral(std::round(1000 * target) / 1000, sep) + " m");
      break;
  }
  p.setBrush(Qt::NoBrush);
  UseLabelFont(p);
  p.drawText(x + 11, y - 22, text);
}

// The integrated half of the ring and its mirror image, segment by segment.
void DrawRing(QPainter& p, const TModel& m, const TViewState& view) {
  p.setPen(QColor(SceneYellow));
  for (int i = 1; i <= m.NodeCount - 5; ++i) {
    const TVec2 a = m.Pos[i - 1];
    const TVec2 b = m.Pos[i];
    const int ya = ScreenY(view, a.Y);
    const int yb = ScreenY(view, b.Y);
    p.drawLine(ScreenX(view, a.X), ya, ScreenX(view, b.X), yb);
    p.drawLine(ScreenX(view, -a.X), ya, ScreenX(view, -b.X), yb);
  }
}

// Paints the picture; the painter ends before any label is computed, so a
// failing label leaves a finished picture.
void DrawPicture(const TModel& m, const TViewState& view, QImage& canvas, TSceneExtras extras) {
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawBackground(p, view, extras.Scale);
  if (extras.Scale) DrawScale(p, view);
  DrawRing(p, m, view);
  if (extras.Actions && m.NodeCount > 0) {
    if (!(m.AttachedLoad <= LoadOffThreshold)) DrawLoad(p, m, view);
    if (m.DisForceOn) DrawDisForce(p, m, view);
  }
}

}  // namespace

TViewState FollowedView(const TModel& model, TViewState view) {
  double top = -HUGE_VAL;
  for (int i = 0; i <= model.NodeCount - 5; ++i) top = std::fmax(top, model.Pos[i].Y);
  const double row = (view.ImageHeight - view.BottomMargin) - PixelsPerMeter * top + view.ViewOffsetY;
  if (std::isfinite(row) && row < FollowMargin) view.ViewOffsetY += FollowMargin - row;
  return view;
}

void DrawScenePicture(const TModel& model, const TViewState& view, QImage& canvas, TSceneExtras extras) {
  DrawPicture(model, view, canvas, extras);
}

void DrawScene(TModel& model, const TViewState& view, QImage& canvas, const TSetStatus& setStatus,
               TSceneExtras extras) {
  DrawPicture(model, view, canvas, extras);

  const std::string sep = UserDecimalSeparator();
  setStatus(TStatusLabel::Time, "Time: " + FormatShown(model.SimTime, sep) + "s");
  ComputeHeight(model);
  setStatus(TStatusLabel::Height, "Height: " + FormatShown(model.Height, sep) + "m");
  ComputeCenterVel(model);
  setStatus(TStatusLabel::Vel, "Vel: " + FormatShown(model.CenterVel, sep) + "m/s");
  ComputeApexEstimate(model);
  setStatus(TStatusLabel::Est, "Est: " + FormatShown(model.ApexEstimate, sep) + "m");
}

}  // namespace ringjump
