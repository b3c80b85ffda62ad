#pragma once

#include "station/picture_keeping.h"
#include "station/station_state.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace vantelo {

struct Settings;        // settings/settings.h: one member per settings key
class FtpControl;       // interfaces/ftp_control.h: the FTP control
class DialUpControl;    // interfaces/dialup_control.h: the dial-up control
class SoundControl;     // interfaces/sound_control.h: the shutter sound
class SerialLine;       // interfaces/serial_line.h: the switch box's serial line
class Shell;            // interfaces/shell.h: the shell's "open"
class MessageBox;       // interfaces/message_box.h
class PicturePublisher; // interfaces/picture_publisher.h: the S3 publisher
class StationView;      // station/station_view.h: what a window shows of the station
class StationRuntime;   // station/station_runtime.h: the Station's timer, web server and loop

/// Everything a procedure of the capture side works on: the station state, the settings and the
/// platform components. The Station builds one for the whole run; tests build one over fakes.
/// The context owns the state and the archive's keeping; the rest belongs to whoever made it.
struct StationContext {
  StationState state;
  Settings& settings;
  FtpControl& ftp;
  DialUpControl& dialUp;
  SoundControl& shutterSound;
  SerialLine& switchBoxLine;
  Shell& shell;
  MessageBox& messages;
  StationView& view;
  StationRuntime& runtime;
  /// Directory of the executable, without a trailing "/": camera.wav and the help are found here
  /// or in the install's share/vantelo (DataFilePath).
  QString programDirectory;
  /// The local time of the station's clock: the time on the pictures, the archive's names and the
  /// captures on the clock. Tests set a clock of their own.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  PictureKeeping pictures{};
  /// Publishes each written picture into an S3-compatible store; none in stations without one.
  PicturePublisher* publisher = nullptr;
};

/// Shows a status text: the caption of stbStatus and the kept text, and, while the main window is
/// hidden, a refresh of the tray so its tip follows.
void SetStatus(StationContext& ctx, const ShownText& text);

/// Shows on VideoButton whether the capture cycle runs: the face that turns it on while it is
/// stopped, the pressed camera while it runs.
void ShowVideoFace(StationContext& ctx);

/// Adds a line to the debug window while debug mode is on; does nothing otherwise.
void AddDebugLine(StationContext& ctx, const QString& line);

} // namespace vantelo
