#include "windows/image_box.h"

#include "korrin32.h"

#include <QPainter>

#include <cstring>

namespace vantelo {

ImageBox::ImageBox(QWidget* parent)
    : QWidget(parent), picture_(kWidth, kHeight, QImage::Format_BGR888) {
  setObjectName(QStringLiteral("ImageBox"));
  setAccessibleName(tr("Camera preview"));
  setFixedSize(kWidth, kHeight);
  picture_.fill(Qt::black);
}

bool ImageBox::refresh() {
  const int32_t serial = MIPTGetSurfaceSerial(captureWindow_);
  if (serial == 0 || serial == shownSerial_) {
    return false;
  }
  int32_t width = 0;
  int32_t height = 0;
  MIPTGetWindowSurface(captureWindow_, nullptr, 0, &width, &height);
  if (width <= 0 || height <= 0) {
    return false;
  }
  QImage surface(width, height, QImage::Format_BGR888);
  // QImage pads rows to 4 bytes; the surface's rows are packed, so copy through a packed buffer.
  const int32_t rowBytes = 3 * width;
  QByteArray packed(qsizetype{rowBytes} * height, Qt::Uninitialized);
  if (MIPTGetWindowSurface(captureWindow_, reinterpret_cast<uint8_t*>(packed.data()),
                           static_cast<int32_t>(packed.size()), nullptr, nullptr) == 0) {
    return false;
  }
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(surface.scanLine(row), packed.constData() + qsizetype{row} * rowBytes,
                static_cast<size_t>(rowBytes));
  }
  picture_ = std::move(surface);
  shownSerial_ = serial;
  update();
  return true;
}

void ImageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A camera of another shape than the box (16:9 in a 4:3 box) is shown whole, centred, with
  // black where it does not reach; the box keeps its size.
  QRect shown(QPoint(), picture_.size().scaled(size(), Qt::KeepAspectRatio));
  shown.moveCenter(rect().center());
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(shown, picture_);
}

} // namespace vantelo
