#include "scene_image.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace ringjump {

TSceneImage::TSceneImage(QWidget* parent) : QWidget(parent) {
  // The image covers itself completely: nothing behind it needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Copies the damaged part of the canvas to the screen.
void TSceneImage::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect r = event->rect();
  p.fillRect(r, palette().window());
  p.drawImage(r.topLeft(), canvas_, r);
  if (mark_.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics = p.fontMetrics();
  const int h = metrics.height() + 6, w = h + metrics.horizontalAdvance(mark_) + 10;
  const QRect box(width() / 2 - w / 2, 6, w, h);
  p.fillRect(box, QColor(0, 0, 0, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 30, 30));
  p.drawEllipse(QRect(box.left() + 5, box.top() + 4, h - 8, h - 8));
  p.setPen(Qt::white);
  p.drawText(box.adjusted(h, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, mark_);
}

void TSceneImage::SetMark(const QString& text) {
  if (text == mark_) return;
  mark_ = text;
  update(0, 0, width(), 40);
}

}  // namespace ringjump
