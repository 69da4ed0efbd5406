#include "video_frame.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "draw_scene.h"

namespace ringjump {

namespace {

// Room for the two caption lines.
int CaptionHeight(int height) { return std::max(24, height / 9); }

// Small enough that the status line fits a narrow frame too.
int CaptionFontPixels(int width, int height) { return std::max(9, std::min(height / 36, width / 40)); }

}  // namespace

int VideoBottomMargin(int height) { return std::max(4, height / 12); }

TViewState VideoView(const TModel& model, int width, int height) {
  TViewState view;
  view.ImageWidth = width;
  view.ImageHeight = height;
  view.BottomMargin = VideoBottomMargin(height);
  double top = 0;  // m
  for (int i = 0; i <= model.NodeCount - 5; ++i) top = std::max(top, model.Pos[i].Y);
  const double topRow = (height - view.BottomMargin) - PixelsPerMeter * top;
  const double lowest = CaptionHeight(height) + 4.0;  // px, the highest the ring's top may be drawn
  view.ViewOffsetY = std::max(0.0, lowest - topRow);
  return view;
}

void DrawVideoFrame(TModel& model, const std::string& phase, QImage& canvas) {
  std::string texts[4];
  DrawScene(model, VideoView(model, canvas.width(), canvas.height()), canvas,
            [&texts](TStatusLabel label, const std::string& text) { texts[static_cast<int>(label)] = text; });
  DrawVideoCaption(phase, texts[0] + "    " + texts[1] + "    " + texts[2], canvas);
}

void DrawVideoCaption(const std::string& phase, const std::string& status, QImage& canvas) {
  QPainter p(&canvas);
  QFont font = p.font();
  font.setPixelSize(CaptionFontPixels(canvas.width(), canvas.height()));
  p.setFont(font);
  p.setPen(QColor(SceneSilver));
  const int line = CaptionFontPixels(canvas.width(), canvas.height()) * 3 / 2;
  const int left = std::max(12, canvas.width() / 64);
  const QString first = QString::fromStdString(phase), second = QString::fromStdString(status);
  // On a black ground of its own: the scale's labels at the left edge would
  // otherwise run through it.
  const QFontMetrics metrics(font);
  const int wide = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
  p.fillRect(0, 0, left + wide + left / 2, 2 * line + metrics.descent() + 2, QColor(SceneBlack));
  p.drawText(left, line, first);
  p.drawText(left, 2 * line, second);
}

}  // namespace ringjump
