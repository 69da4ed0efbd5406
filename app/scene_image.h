#pragma once
// Image1: a widget that shows a raster image of its own size, drawn
// elsewhere and kept between paints.

#include <QImage>
#include <QWidget>

namespace ringjump {

class TSceneImage : public QWidget {
 public:
  explicit TSceneImage(QWidget* parent = nullptr);

  // The raster the scene is drawn on; call update() to show changes.
  QImage& Canvas() { return canvas_; }
  const QImage& Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage canvas_;
};

}  // namespace ringjump
