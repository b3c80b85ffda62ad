#pragma once

#include <QString>

#include <cstdint>

namespace vantelo {

/// The two faces of VideoButton: VideoOn while the cycle is off, CamButDn while it runs.
enum class VideoFace { VideoOn, CamButDn };
/// The two faces of SnapshotButton: SnapshotUp released, SnapshotDn from a click to the capture.
enum class SnapshotFace { SnapshotUp, SnapshotDn };

/// What the station's procedures ask of the main window and the windows it opens. VideoCap
/// implements it over its controls; tests record it. Every call runs on the GUI thread.
class StationView {
public:
  virtual ~StationView() = default;

  /// Sets the caption of stbStatus (SetStatus goes through this, and so do the direct captions).
  virtual void setStatusCaption(const QString& text) = 0;
  virtual bool mainWindowVisible() const = 0;
  /// Places the main window with CenterForm.
  virtual void centerMainWindow() = 0;
  /// The library window behind ImageBox: the parent of the capture window and, through its
  /// device context, the DrawDib display's target.
  virtual int32_t imageBoxWindow() const = 0;

  virtual VideoFace videoButtonFace() const = 0;
  virtual void setVideoButtonFace(VideoFace face) = 0;
  virtual void setVideoButtonEnabled(bool enabled) = 0;
  virtual void setVideoButtonTag(const QString& tag) = 0;
  virtual void setSnapshotButtonFace(SnapshotFace face) = 0;
  virtual void setSnapshotButtonEnabled(bool enabled) = 0;

  /// tmrMain.
  virtual void setTimerInterval(int milliseconds) = 0;
  virtual void setTimerEnabled(bool enabled) = 0;
  virtual bool timerEnabled() const = 0;

  /// Presses the tray window's refresh button (loading the tray window first when needed).
  virtual void refreshTray() = 0;
  /// Loads the tray window (the icon appears) or unloads it (the icon goes).
  virtual void loadTray() = 0;
  virtual void unloadTray() = 0;
  /// Shows the splash window modally; returns when it has closed itself.
  virtual void showSplashModal() = 0;
  /// Creates the hidden web server window, whose load starts the server; a loaded window keeps
  /// its running server, port and home directory.
  virtual void loadWebServer() = 0;
  /// Destroys the web server window, which stops the server and ends its connections.
  virtual void unloadWebServer() = 0;

  /// The debug window's list lstDebug.
  virtual void addDebugLine(const QString& line) = 0;
  virtual int debugLineCount() const = 0;
  virtual void clearDebugList() = 0;

  /// "Pending window events are processed".
  virtual void processEvents() = 0;
  /// Waits the given time while the event loop keeps running (the switch box's dwell wait).
  virtual void waitProcessingEvents(int milliseconds) = 0;
};

} // namespace vantelo
