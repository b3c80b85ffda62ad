#pragma once

namespace vantelo {

class VideoCap;

/// The program entry's work once the main window exists: its load runs the start-up; then the
/// main window is shown, or with LoadInTray only the tray icon appears. False when the station
/// cannot run: the main window has been unloaded and the program ends.
bool EnterProgram(VideoCap& window);

} // namespace vantelo
