#pragma once

namespace vantelo {

class Station;
class MainWindow;

/// The program entry's work once the station exists: the station starts (through the main
/// window's load when there is one); then the main window is shown, or with LoadInTray only the
/// tray icon appears; a station without a window (null) shows nothing. The debug lines start
/// when `debugLines` asks for them. False when the station cannot run: it has been stopped and
/// the program ends.
bool EnterProgram(Station& station, MainWindow* window, bool debugLines = false);

} // namespace vantelo
