#pragma once

#include "station/shown_text.h"

#include <QString>

namespace vantelo {

/// The two faces of VideoButton: VideoOn while the cycle is off, CamButDn while it runs.
enum class VideoFace { VideoOn, CamButDn };
/// The two faces of SnapshotButton: SnapshotUp released, SnapshotDn from a click to the capture.
enum class SnapshotFace { SnapshotUp, SnapshotDn };

/// What a window shows of the station: the status line, the buttons, the tray icon, the splash
/// and the debug list. The main window implements it; a station without a display has none;
/// tests record it. Every call runs on the GUI thread.
class StationView {
public:
  virtual ~StationView() = default;

  /// Sets the caption of stbStatus (SetStatus goes through this, and so do the direct captions).
  virtual void setStatusCaption(const ShownText& text) = 0;
  virtual bool mainWindowVisible() const = 0;
  /// Places the main window with CenterForm.
  virtual void centerMainWindow() = 0;

  virtual void setVideoButtonFace(VideoFace face) = 0;
  virtual void setVideoButtonEnabled(bool enabled) = 0;
  virtual void setSnapshotButtonFace(SnapshotFace face) = 0;
  virtual void setSnapshotButtonEnabled(bool enabled) = 0;

  /// Presses the tray window's refresh button (loading the tray window first when needed).
  virtual void refreshTray() = 0;
  /// Loads the tray window (the icon appears) or unloads it (the icon goes).
  virtual void loadTray() = 0;
  virtual void unloadTray() = 0;
  /// Shows the splash window modally; returns when it has closed itself.
  virtual void showSplashModal() = 0;

  /// The station's lasting problems, one a line with since when; empty when there are none.
  /// Shown beside the status line and in the tray icon's tooltip until they are over.
  virtual void showProblems(const ShownText& summary) { static_cast<void>(summary); }
  /// A lasting problem began or ended: the line that says so, once each way, for an operator
  /// reading the journal. A window shows the problems through showProblems alone.
  virtual void announceProblem(const QString& line) { static_cast<void>(line); }

  /// The debug window's list lstDebug.
  virtual void addDebugLine(const QString& line) = 0;
  virtual int debugLineCount() const = 0;
  virtual void clearDebugList() = 0;
};

} // namespace vantelo
