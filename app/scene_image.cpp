#include "scene_image.h"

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
}

}  // namespace ringjump
