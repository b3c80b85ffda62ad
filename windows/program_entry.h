#pragma once

namespace vantelo {

class VideoCap;

/// The program entry's work once the main window exists: its load runs the start-up; then the
/// main window is shown, or with LoadInTray only the tray icon appears; a headless station shows
/// neither. The debug lines start when the command line asked for them. False when the station
/// cannot run: the main window has been unloaded and the program ends.
bool EnterProgram(VideoCap& window);

} // namespace vantelo
