#include "window_place.h"

#include <algorithm>

namespace ringjump {

namespace {

// The start of a span of `length` at `wanted`, moved back into
// [from, from + room) as far as it can be.
int KeptInside(int wanted, int length, int from, int room) {
  return std::max(std::min(wanted, from + room - length), from);
}

}  // namespace

TWindowPlace StartPlace(const QRect& available, const QMargins& frame) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const int wantedOuter = std::max(LayoutExtent.height() + LayoutBottomMargin, DesignClientSize.height()) + frameHeight;
  const int outerHeight = std::min(wantedOuter, available.height());
  const int outerWidth = std::min(DesignClientSize.width() + frameWidth, available.width());
  const int left = KeptInside(DesignWindowPos.x(), outerWidth, available.x(), available.width());
  const int top = KeptInside(DesignWindowPos.y(), outerHeight, available.y(), available.height());
  return {{left, top}, {outerWidth - frameWidth, outerHeight - frameHeight}};
}

QSize SceneGrowth(const QSize& client) {
  return {std::max(0, client.width() - DesignClientSize.width()),
          std::max(MinClientHeight, client.height()) - (LayoutExtent.height() + LayoutBottomMargin)};
}

TWindowPlace FittedPlace(const QRect& available, const QMargins& frame, const QSize& wanted) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const QSize outer(std::min(wanted.width() + frameWidth, available.width()),
                    std::min(wanted.height() + frameHeight, available.height()));
  const QPoint pos(available.x() + (available.width() - outer.width()) / 2,
                   available.y() + (available.height() - outer.height()) / 2);
  return {pos, {outer.width() - frameWidth, outer.height() - frameHeight}};
}

}  // namespace ringjump
