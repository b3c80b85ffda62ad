#pragma once

#include "station/lasting_problems.h"
#include "station/station_view.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantelo {

/// The least size of each of the two picture buffers: a 320 x 240 frame at 24 bits. Larger
/// formats make them as large as their 24-bit picture (station/camera_mode).
inline constexpr int32_t kPictureBufferBytes = 230400;

/// Where the FTP logon stands. A logon takes two ticks: the one that logs on (LogonAccepted when
/// the server took it) and the one that records the connection (Connected).
enum class FtpLink { LoggedOff, LogonAccepted, Connected };

/// One capture driver found at start-up, as the options dialog lists it.
struct VideoDriverEntry {
  int32_t Index = 0; ///< the driver index 0..9
  QString Name;      ///< the driver's description up to its first NUL
  QString Version;   ///< the driver's version text up to its first NUL
};

/// The state the whole capture side shares. One instance lives in the station's context for the
/// whole run; every procedure of the station and its transports reads and writes it directly.
/// Integer widths follow the values they carry: 16-bit where the cycle does 16-bit arithmetic.
struct StationState {
  /// Receives the raw frame, then holds the 24-bit image handed to the encoder.
  std::vector<uint8_t> PictureBuffer = std::vector<uint8_t>(kPictureBufferBytes);
  /// Copy of the raw frame that a conversion reads while it writes into PictureBuffer.
  std::vector<uint8_t> ConvertBuffer = std::vector<uint8_t>(kPictureBufferBytes);
  /// Bytes of the library's image buffer, which receives each frame.
  size_t ImageBufferBytes = kPictureBufferBytes;
  /// The largest format the grab takes; larger ones are refused as an unknown format.
  int32_t MaxPictureWidth = 320;
  int32_t MaxPictureHeight = 240;
  /// What the debug window is told once about the camera's mode (a nearest mode, a bad setting).
  QString CameraModeNote;
  QString CameraImagePath; ///< per-camera image path in switch-box mode

  bool DebugMode = false; ///< the debug window is open; every debug line is guarded by it
  /// The platform dials: the dial-up step, the phonebook and the hang-ups work, and the network
  /// mode is the user's to choose; without, the network is the LAN.
  bool DialUpSupported = true;
  bool CapturePaused = true;            ///< the capture cycle is stopped
  QString StatusText;                   ///< the text last shown in the status line by SetStatus
  LastingProblems Problems;             ///< what stays wrong beyond one status line
  bool LinkUp = false;                  ///< the network path for FTP is usable
  QString DialUpEntryName;              ///< name of the dial-up entry selected by RASDialUpNumber
  bool DialRequested = false;           ///< a dial has been issued and not yet found dead
  int16_t HoldTicks = 0;                ///< timer ticks the cycle skips before resuming
  FtpLink FTPLink = FtpLink::LoggedOff; ///< where the FTP logon stands
  bool ImagePending = false;            ///< a JPEG has been written and waits for upload
  /// The capture tick found the FTP control still busy: the newest picture goes once it is free.
  bool UploadWaiting = false;
  int16_t Countdown = 0; ///< timer ticks left until the next capture
  /// With AlignToClock: the clock moment the next capture is due (invalid until the cycle sets
  /// it), and the interval in seconds it was set for.
  QDateTime AlignedCaptureDue;
  int32_t AlignedInterval = 0;
  /// When the capture cycle last wrote a heartbeat (pictures or uploads that follow motion).
  QDateTime LastHeartbeat;

  int32_t CaptureWindowHandle = 0; ///< the capture window every capture call names
  int32_t InstanceHandle = 0;      ///< passed to the capture initialisation
  bool VideoReady = false;         ///< the capture device is connected, named and initialised
  int32_t PreviewRate = 5;         ///< preview frame rate in frames per second
  int32_t CameraKind = 0;          ///< 0 ordinary, 1000 "QuickCam", 1001 "Color QuickCam"
  int32_t DriverCapFlags = 0;      ///< capability flags returned by the driver connect
  int32_t VideoDevice = 0;         ///< index of the capture driver in use
  std::vector<VideoDriverEntry> VideoDrivers; ///< the drivers found, for the options dialog
  int32_t LastFrameNumber = -1;               ///< frame counter at the last accepted grab
  bool GrabBusy = false;                      ///< re-entrancy guard of the frame grab
  int16_t CurrentCamera = 1;                  ///< switch-box camera 1..8, 0 when none is active
  bool SwitchBoxFailing = false;              ///< the last command could not be sent
  bool SoundOpen = false;                     ///< the shutter sound device is open
};

/// The camera kinds that select conversions and the tick interval.
inline constexpr int32_t kCameraKindOrdinary = 0;
inline constexpr int32_t kCameraKindQuickCam = 1000;
inline constexpr int32_t kCameraKindColorQuickCam = 1001;

} // namespace vantelo
