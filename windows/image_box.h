#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace vantelo {

/// The 160 x 120 preview area: it shows the capture window's surface whenever the library drew
/// into it (the station hosts the capture window and runs the library's due work), scaled into
/// the box with its aspect kept.
class ImageBox : public QWidget {
  Q_OBJECT

public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  explicit ImageBox(QWidget* parent = nullptr);
  /// The window whose surface is shown (the capture window once start-up made it).
  void setCaptureWindow(int32_t window) { captureWindow_ = window; }
  /// Copies the capture window's surface in when it changed; true when it did.
  bool refresh();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int32_t captureWindow_ = 0;
  int32_t shownSerial_ = 0;
  QImage picture_;
};

} // namespace vantelo
