#pragma once
// ScrollBar1 and ScrollBar2: scroll bars that show when they have keyboard
// focus, which the widget styles leave unmarked for scroll bars, and whose
// thumb can show where the view is while it follows a ring beyond where the
// bar has put it.

#include <QScrollBar>

#include <optional>

namespace ringjump {

class TFocusScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

  // The thumb drawn at `position` (clamped to the range) while value()
  // stays what the user set; nothing: drawn at value().
  void SetShownValue(std::optional<int> position);
  // Where the thumb is drawn.
  int ShownValue() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<int> shown_;
};

}  // namespace ringjump
