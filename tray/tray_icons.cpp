#include "tray/tray_icons.h"

#include <QPainter>
#include <QPixmap>

namespace vantelo {
namespace {

constexpr int kIconSize = 32;

// A small camera in the 16 standard colours: body, lens, and a mark that tells the state.
QPixmap cameraPicture(const QColor& lens) {
  QPixmap picture(kIconSize, kIconSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::darkGray);
  painter.drawRect(3, 10, 26, 17);
  painter.drawRect(8, 6, 8, 4);
  painter.setBrush(Qt::lightGray);
  painter.drawEllipse(10, 12, 13, 13);
  painter.setBrush(lens);
  painter.drawEllipse(13, 15, 7, 7);
  return picture;
}

} // namespace

QIcon TrayStateIcon(int16_t state) {
  QPixmap picture = cameraPicture(Qt::darkBlue);
  QPainter painter(&picture);
  painter.setPen(Qt::black);
  if (state == 0) {
    painter.setBrush(Qt::red); // the recording light
    painter.drawEllipse(23, 3, 7, 7);
  } else {
    painter.setBrush(Qt::yellow); // the pause bars
    painter.drawRect(21, 1, 3, 9);
    painter.drawRect(26, 1, 3, 9);
  }
  painter.end();
  return QIcon(picture);
}

QIcon StationIcon() {
  return QIcon(cameraPicture(Qt::blue));
}

} // namespace vantelo
