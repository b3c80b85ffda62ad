/*
 * Brings a station up with or without a window and reports whether it runs.
 */
#include "windows/program_entry.h"

#include "station/station.h"
#include "windows/main_window.h"

namespace vantelo {

bool EnterProgram(Station& station, MainWindow* window, bool debugLines) {
  const bool started = window != nullptr ? window->load() : station.start();
  if (!started) {
    // Both start paths fail to here, so the station is stopped directly.
    station.stop();
    return false;
  }
  if (window == nullptr) {
    if (debugLines) {
      static_cast<void>(station.startDebugLines());
    }
    return true;
  }
  // OpenDebugWindow() calls startDebugLines() itself, so this path makes no separate call.
  if (debugLines) {
    window->OpenDebugWindow();
  }
  if (station.settings().LoadInTray) {
    window->startInTray();
  } else {
    window->show();
  }
  return true;
}

} // namespace vantelo
