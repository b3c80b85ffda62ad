#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace vantelo {

/// What the tray window and the about boxes need of the main window (object `VideoCap`). The
/// station implements it; tests record the calls.
class MainWindowLink {
public:
  virtual ~MainWindowLink() = default;

  /// Whether the station's capture cycle is stopped.
  virtual bool capturePaused() const = 0;
  /// The text last shown in the status line.
  virtual QString statusText() const = 0;
  /// The station's lasting problems, one a line with since when; empty when there are none.
  virtual QString problemsText() const { return {}; }
  /// Presses the hidden `cmdClickVid`, which runs ToggleCapture.
  virtual void pressCaptureSwitch() = 0;
  /// Shows the main window again (restore from the tray).
  virtual void showMainWindow() = 0;
  /// Unloads the main window, which runs the shutdown sequence and ends the station. It may
  /// unload the tray window on the way; it must do so with TrayWindow::unload(), never by delete.
  virtual void unloadMainWindow() = 0;
  /// The station's window-placement routine CenterForm.
  virtual void centerForm(QWidget& window) = 0;
};

} // namespace vantelo
