#pragma once

#include "interfaces/tests/recording_message_box.h"
#include "tray/main_window_link.h"
#include "tray/tray_icon_backend.h"
#include "tray/tray_window.h"

#include <QPointer>
#include <QStringList>

#include <vector>

namespace vantelo::testing {

/// The main window as a tray sees it. Pressing cmdClickVid behaves as ToggleCapture does for the
/// tray: it flips the paused state and shows the switch's status text, which refreshes the tray
/// while the main window is hidden.
class FakeMainWindow final : public MainWindowLink {
public:
  bool capturePaused() const override { return paused; }
  QString statusText() const override { return status; }
  QString problemsText() const override { return problems; }
  void pressCaptureSwitch() override {
    ++clickVidPresses;
    paused = !paused;
    status = paused ? QStringLiteral(" Capture disabled") : QStringLiteral(" Initializing...");
    if (tray) {
      tray->refresh();
    }
  }
  void showMainWindow() override { ++shows; }
  void unloadMainWindow() override {
    ++unloads;
    if (tray) {
      tray->unload(); // the shutdown sequence closes the tray window on its way
    }
  }
  void centerForm(QWidget&) override { ++centred; }

  bool paused = true;
  QString status;
  QString problems;
  int clickVidPresses = 0;
  int shows = 0;
  int unloads = 0;
  int centred = 0;
  QPointer<TrayWindow> tray;
};

} // namespace vantelo::testing
