#pragma once

#include <cstdint>

namespace vantelo {

/// What the station's procedures ask of the Station that runs them: its tick timer tmrMain, its
/// web server, the library window that hosts the capture window, and the event loop. Station
/// implements it; tests record it. Every call runs on the GUI thread.
class StationRuntime {
public:
  virtual ~StationRuntime() = default;

  /// tmrMain.
  virtual void setTimerInterval(int milliseconds) = 0;
  virtual void setTimerEnabled(bool enabled) = 0;
  virtual bool timerEnabled() const = 0;

  /// Starts the web server on the image path's directory and the WebServerPort; a loaded server
  /// keeps running with its port and home directory, and loading it again gives it the [Web]
  /// settings as they are now.
  virtual void loadWebServer() = 0;
  /// Stops the web server and ends its connections.
  virtual void unloadWebServer() = 0;

  /// The library window that is the capture window's parent and, through its device context,
  /// the DrawDib display's target.
  virtual int32_t previewWindow() const = 0;

  /// "Pending window events are processed".
  virtual void processEvents() = 0;
  /// Waits the given time while the event loop keeps running (the switch box's dwell wait).
  virtual void waitProcessingEvents(int milliseconds) = 0;
};

} // namespace vantelo
