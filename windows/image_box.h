#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

class QSocketNotifier;

namespace vantelo {

/// The 160 x 120 preview area. It owns the library window that hosts the capture window, runs
/// the library's due work when its descriptor becomes readable, and shows the capture window's
/// surface whenever the library drew into it.
class ImageBox : public QWidget {
  Q_OBJECT

public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  explicit ImageBox(QWidget* parent = nullptr);
  ~ImageBox() override;

  ImageBox(const ImageBox&) = delete;
  ImageBox& operator=(const ImageBox&) = delete;

  /// The library window: the capture window's parent.
  int32_t window() const { return window_; }
  /// The window whose surface is shown (the capture window once start-up made it).
  void setCaptureWindow(int32_t window) { captureWindow_ = window; }
  /// Copies the capture window's surface in when it changed; true when it did.
  bool refresh();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void dispatch();

  int32_t window_;
  int32_t captureWindow_ = 0;
  int32_t shownSerial_ = 0;
  QImage picture_;
  QSocketNotifier* notifier_ = nullptr;
};

} // namespace vantelo
