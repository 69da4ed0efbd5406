#pragma once
// Image1: a widget that shows a raster image of its own size, drawn
// elsewhere and kept between paints.

#include <QImage>
#include <QString>
#include <QWidget>

namespace ringjump {

class TSceneImage : public QWidget {
 public:
  explicit TSceneImage(QWidget* parent = nullptr);

  // The raster the scene is drawn on; call update() to show changes.
  QImage& Canvas() { return canvas_; }
  const QImage& Canvas() const { return canvas_; }

  // A red mark with `text` beside it over the picture's top (not in the
  // canvas, so no video records it), while a video is being recorded;
  // empty: none.
  void SetMark(const QString& text);
  QString Mark() const { return mark_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage canvas_;
  QString mark_;
};

}  // namespace ringjump
