#pragma once

#include "station/station_view.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantelo {

/// Size of each of the two picture buffers: a 320 x 240 frame at 24 bits, the largest accepted.
inline constexpr int32_t kPictureBufferBytes = 230400;
/// Size of the NUL-terminated image path handed to the encoder (239 characters and the NUL).
inline constexpr int32_t kPathBufferBytes = 240;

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
  /// NUL-terminated single-byte copy of TargetDirectoryOfImage, refreshed by PathToBuffer.
  std::vector<uint8_t> TargetPathBuffer = std::vector<uint8_t>(kPathBufferBytes);
  QString CameraImagePath; ///< per-camera image path in switch-box mode

  /// The face VideoButton shows, which tells ToggleCapture which way to switch.
  VideoFace VideoButtonFace = VideoFace::VideoOn;
  bool DebugMode = false;       ///< the debug window is open; every debug line is guarded by it
  int32_t WindowsVersion = 0;   ///< 1 = dial-up capable family, 2 = old family, 3 = NT family
  int16_t CapturePaused = 1;    ///< 1 = capture cycle stopped, 0 = running
  QString StatusText;           ///< the text last shown in the status line by SetStatus
  bool LinkUp = false;          ///< the network path for FTP is usable
  QString DialUpEntryName;      ///< name of the dial-up entry selected by RASDialUpNumber
  int32_t DialUpEntryIndex = 0; ///< working copy of the selected entry's index
  bool DialRequested = false;   ///< a dial has been issued and not yet found dead
  int16_t HoldTicks = 0;        ///< timer ticks the cycle skips before resuming
  int16_t FTPState = 0;         ///< 0 = not logged on or the last logon failed, 1 = logon accepted
  bool FTPConnected = false;    ///< the FTP logon has completed
  bool ImagePending = false;    ///< a JPEG has been written and waits for upload
  int16_t Countdown = 0;        ///< timer ticks left until the next capture
  /// With AlignToClock: the clock moment the next capture is due (invalid until the cycle sets
  /// it), and the interval in seconds it was set for.
  QDateTime AlignedCaptureDue;
  int32_t AlignedInterval = 0;

  int32_t CaptureWindowHandle = 0; ///< the capture window every capture call names
  int32_t DrawDibHandle = 0;       ///< DrawDib handle opened through the media library
  int32_t InstanceHandle = 0;      ///< passed to the capture initialisation
  bool VideoReady = false;         ///< the capture device is connected, named and initialised
  int32_t PreviewRate = 5;         ///< preview frame rate in frames per second
  int32_t CameraKind = 0;          ///< 0 ordinary, 1000 "QuickCam", 1001 "Color QuickCam"
  int32_t DriverCapFlags = 0;      ///< capability flags returned by the driver connect
  int32_t VideoDevice = 0;         ///< index of the capture driver in use
  int32_t VideoDriverCount = 0;    ///< number of capture drivers found (0 to 10)
  std::vector<VideoDriverEntry> VideoDrivers; ///< the drivers found, for the options dialog
  int32_t LastFrameNumber = -1;               ///< frame counter at the last accepted grab
  bool GrabBusy = false;                      ///< re-entrancy guard of the frame grab
  int16_t CurrentCamera = 1;                  ///< switch-box camera 1..8, 0 when none is active
  bool SoundOpen = false;                     ///< the shutter sound device is open
  int32_t LastResult = 0;                     ///< result of the most recent library or encoder call
};

/// The platform families WindowsVersion tells apart: only the dial-up family dials, and on the
/// NT family the network mode is fixed to the LAN.
inline constexpr int32_t kDialUpFamily = 1;
inline constexpr int32_t kNtFamily = 3;

/// The camera kinds that select conversions and the tick interval.
inline constexpr int32_t kCameraKindOrdinary = 0;
inline constexpr int32_t kCameraKindQuickCam = 1000;
inline constexpr int32_t kCameraKindColorQuickCam = 1001;

} // namespace vantelo
