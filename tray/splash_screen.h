#pragma once

#include <QDialog>

#include <chrono>

class QTimer;

namespace vantelo {

/// The start-up splash: no caption, a picture filling the window, closed by its own timer
/// `SplashTimer`. Start-up places it with CenterForm and shows it with exec(), so start-up waits
/// until it has closed.
class SplashScreen : public QDialog {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kDuration{5000};

  /// `duration` is injectable so tests do not wait the full five seconds.
  explicit SplashScreen(std::chrono::milliseconds duration = kDuration, QWidget* parent = nullptr);

  /// Starts `SplashTimer`: the window counts from the moment it is shown.
  void showEvent(QShowEvent* event) override;

protected:
  /// Escape would reject the dialog and cut start-up's wait short; only the timer closes it.
  void keyPressEvent(QKeyEvent* event) override;

private:
  QTimer* SplashTimer_;
};

} // namespace vantelo
