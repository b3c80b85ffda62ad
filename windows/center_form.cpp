#include "windows/center_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vantelo {

QRect CenteredGeometry(const QRect& window, const QSize& screen) {
  QRect placed = window;
  if (screen.width() < placed.width()) {
    placed.setWidth(screen.width());
  }
  if (screen.height() < placed.height()) {
    placed.setHeight(screen.height());
  }
  int left = (screen.width() - placed.width()) / 2;
  if (left <= 0) {
    left = 0;
  }
  int top = (screen.height() - placed.height()) / 2;
  if (top < 0) {
    top = 0;
  }
  const int excessRight = left + placed.width() - screen.width();
  if (excessRight > 0 && left - excessRight > 0) {
    left -= excessRight;
  }
  const int excessBottom = top + placed.height() - screen.height();
  if (excessBottom > 0 && top - excessBottom > 0) {
    top -= excessBottom;
  }
  placed.moveTo(left, top);
  return placed;
}

void CenterForm(QWidget& window) {
  if (window.isMinimized() || window.isMaximized() || window.isFullScreen()) {
    return;
  }
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  // A window not shown yet has not taken the size of its layout (Qt gives it that size only at
  // the show), and placing it at a size it is about to lose puts it off centre. Giving it that
  // size here also keeps the show from changing it again.
  if (!window.testAttribute(Qt::WA_Resized)) {
    window.adjustSize();
  }
  // The window's size on the screen includes its frame, which the platform knows once the window
  // exists there; a move places the frame, a resize sizes what lies inside it.
  window.winId();
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  const QRect placed = CenteredGeometry(outer, screen->size());
  window.resize(placed.size().shrunkBy(frame));
  window.move(placed.topLeft());
}

} // namespace vantelo
