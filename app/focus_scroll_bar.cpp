#include "focus_scroll_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace ringjump {

void TFocusScrollBar::SetShownValue(std::optional<int> position) {
  if (position) position = std::clamp(*position, minimum(), maximum());
  if (position == value()) position.reset();
  if (position == shown_) return;
  shown_ = position;
  update();
}

// A thumb the user holds is where the user holds it.
int TFocusScrollBar::ShownValue() const { return shown_ && !isSliderDown() ? *shown_ : value(); }

// The bar as the style draws it, framed in the highlight colour while focused.
void TFocusScrollBar::paintEvent(QPaintEvent* event) {
  if (ShownValue() == value()) {
    QScrollBar::paintEvent(event);
  } else {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = option.sliderValue = ShownValue();
    QPainter p(this);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
  }
  if (!hasFocus()) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace ringjump
