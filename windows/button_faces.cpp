/*
 * Paints the button pictures in code, on a 48 by 48 pixmap that Face() prepares and hands to a
 * drawing function. Each picture is a bevel with a camera on top, and a single flag chooses its
 * look: when pressed, the bevel's edges swap colours, the camera moves one pixel right and down,
 * and its lamp or lens changes colour. All camera coordinates are fixed for this size, so another
 * kFaceSize would not scale them.
 */
#include "windows/button_faces.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace vantelo {

namespace {

constexpr int kFaceSize = 48;

/// A bevelled square button: raised (light top-left edge) or pressed (dark top-left edge).
void DrawBevel(QPainter& painter, bool pressed) {
  // QRect's right edge is left + width - 1, so a width of 47 puts the far lines at 46, where a pen
  // two wide still fits inside the 48 pixels.
  const QRect r(0, 0, kFaceSize - 1, kFaceSize - 1);
  painter.fillRect(r, QColor(0xC0, 0xC0, 0xC0));
  const QColor light(0xFF, 0xFF, 0xFF);
  const QColor dark(0x60, 0x60, 0x60);
  painter.setPen(QPen(pressed ? dark : light, 2));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(QPen(pressed ? light : dark, 2));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

/// A small video camera body with its lens; `lamp` is the colour of the recording lamp.
void DrawCamera(QPainter& painter, int offset, const QColor& lamp) {
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(0x30, 0x30, 0x40));
  painter.drawRoundedRect(QRect(8 + offset, 16 + offset, 22, 16), 3, 3);
  QPainterPath lens;
  lens.moveTo(30 + offset, 20 + offset);
  lens.lineTo(40 + offset, 15 + offset);
  lens.lineTo(40 + offset, 33 + offset);
  lens.lineTo(30 + offset, 28 + offset);
  lens.closeSubpath();
  painter.drawPath(lens);
  painter.setBrush(lamp);
  // The lamp's centre at 12 and radius of 4 bring its lower edge to 16, the top of the body.
  painter.drawEllipse(QPoint(14 + offset, 12 + offset), 4, 4);
}

QPixmap Face(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(kFaceSize, kFaceSize);
  // A new pixmap's content is undefined, and the bevel does not reach the last row and column.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

} // namespace

QPixmap VideoButtonPicture(VideoFace face) {
  const bool running = face == VideoFace::CamButDn;
  return Face([running](QPainter& painter) {
    DrawBevel(painter, running);
    DrawCamera(painter, running ? 1 : 0,
               running ? QColor(0xE0, 0x20, 0x20) : QColor(0x30, 0xB0, 0x30));
  });
}

QPixmap SnapshotButtonPicture(SnapshotFace face) {
  const bool pressed = face == SnapshotFace::SnapshotDn;
  return Face([pressed](QPainter& painter) {
    DrawBevel(painter, pressed);
    const int o = pressed ? 1 : 0;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0x50, 0x50, 0x50));
    painter.drawRoundedRect(QRect(8 + o, 16 + o, 32, 20), 3, 3);
    painter.drawRect(QRect(18 + o, 12 + o, 10, 5));
    painter.setBrush(pressed ? QColor(0xFF, 0xF0, 0x80) : QColor(0x80, 0xA0, 0xE0));
    // The lens sits at the middle of the body: 8 + 32 / 2 is 24 and 16 + 20 / 2 is 26.
    painter.drawEllipse(QPoint(24 + o, 26 + o), 7, 7);
  });
}

} // namespace vantelo
