/*
 * Fits a window to the screen's size and places it in the middle. CenterForm reads the window and
 * its screen, CenteredGeometry works out the rectangle from plain values, and CenterForm applies
 * it, size before position.
 */
#include "station/center_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vantelo {

// A side longer than the screen is cut to the screen before the offsets are computed: 800 x 600 on
// 640 x 480 becomes 640 x 480 at 0,0. A window of 400 x 300 on 1920 x 1080 keeps its size and goes
// to 760,390.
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
  const QRect placed = CenteredGeometry(QRect(window.pos(), window.size()), screen->size());
  window.resize(placed.size());
  window.move(placed.topLeft());
}

} // namespace vantelo
