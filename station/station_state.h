#pragma once

#include "station/capture_cycle_state.h"
#include "station/dialup_link_state.h"
#include "station/ftp_upload_state.h"
#include "station/shown_state.h"
#include "station/switch_box_state.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantelo {

/// The least size of PictureBuffer and of the library's image buffer: a 320 x 240 frame at 24
/// bits. Larger formats make them as large as their 24-bit picture (station/camera_mode).
inline constexpr int32_t kPictureBufferBytes = 230400;

/// An allocator that leaves new bytes as they come: a frame buffer's pages stay out of the
/// station's memory until a frame is written into them, so a buffer sized for a 24-bit picture
/// costs only what is written into it (a passed-through JPEG file, a few hundred kilobytes).
template <class T> struct UnfilledAllocator : std::allocator<T> {
  UnfilledAllocator() = default;
  template <class U> explicit UnfilledAllocator(const UnfilledAllocator<U>& /*other*/) {}
  template <class U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
  template <class U, class... Args> void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
static_assert(std::is_same_v<std::allocator_traits<UnfilledAllocator<int>>::rebind_alloc<char>,
                             UnfilledAllocator<char>>);

/// The bytes of a frame or a picture.
using FrameBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

/// One capture driver found at start-up, as the options dialog lists it.
struct VideoDriverEntry {
  int32_t Index = 0; ///< the driver index 0..9
  QString Name;      ///< the driver's description up to its first NUL
  QString Version;   ///< the driver's version text up to its first NUL
};

/// The state of the capture side, one instance in the station's context for the whole run. Each
/// part with a life of its own is a small class that keeps its invariants (the capture cycle, the
/// FTP transport, the dial-up link, the switch box) or the values the views show; the camera's
/// own fields follow. Integer widths follow the values they carry: 16-bit where the cycle does
/// 16-bit arithmetic.
struct StationState {
  CaptureCycleState cycle;
  FtpUploadState ftpUpload;
  DialUpLinkState dialUpLink;
  SwitchBoxState switchBox;
  ShownState shown;

  // The camera: its buffers, its mode and the capture device.
  /// The 24-bit image handed to the encoder (or the JPEG file of a frame passed through).
  FrameBytes PictureBuffer = FrameBytes(kPictureBufferBytes);
  /// Bytes of the library's image buffer, which receives each frame; the conversion reads the
  /// frame there (MIPTVReadImage), so the station keeps no copy of its own.
  size_t ImageBufferBytes = kPictureBufferBytes;
  /// The largest format the grab takes; larger ones are refused as an unknown format.
  int32_t MaxPictureWidth = 320;
  int32_t MaxPictureHeight = 240;
  /// What the debug window is told once about the camera's mode (a nearest mode, a bad setting).
  QString CameraModeNote;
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
  bool SoundOpen = false;                     ///< the shutter sound device is open
};

/// The camera kinds that select conversions and the tick interval.
inline constexpr int32_t kCameraKindOrdinary = 0;
inline constexpr int32_t kCameraKindQuickCam = 1000;
inline constexpr int32_t kCameraKindColorQuickCam = 1001;

} // namespace vantelo
