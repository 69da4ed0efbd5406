#include "draw_scene.h"

#include <QPainter>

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
// with ViewOffsetX.
void DrawBackground(QPainter& p, const TViewState& view) {
  p.fillRect(0, 0, view.ImageWidth, view.ImageHeight, QColor(SceneBlack));
  p.setPen(QColor(SceneSilver));
  HorizontalLine(p, view, 0, view.ImageWidth, 0.0);
  HorizontalLine(p, view, 0, view.ImageWidth, 1.0);
  for (int k = 1; k <= 10; ++k) HorizontalLine(p, view, 0, 10, k * 0.05);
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
void DrawPicture(const TModel& m, const TViewState& view, QImage& canvas) {
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawBackground(p, view);
  DrawRing(p, m, view);
}

}  // namespace

void DrawScene(TModel& model, const TViewState& view, QImage& canvas, const TSetStatus& setStatus) {
  DrawPicture(model, view, canvas);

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
