#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/video_format.h"

namespace korrin::platform {

/// The pixel formats a host names a mode by; the numbers are korrin32.h's KORRIN32_PIXELS_*.
enum class PixelFormat : std::int32_t {
  Auto = 0, ///< in a request only: the first the camera offers in the automatic order
  Mjpeg = 1,
  Yuyv = 2,
  Nv12 = 3,
  Rgb24 = 4,
  Grey = 5,
  Other = 6, ///< the formats of older cameras (YVU9, 5-5-5, 4- and 6-bit grey ...)
};

PixelFormat pixelFormatOf(const VideoFormat& format);

/// A format a camera streams, at a frame rate.
struct CameraMode {
  VideoFormat format;
  std::int32_t frameRate = 0; ///< frames per second

  bool operator==(const CameraMode&) const = default;
};

/// What a host asks a camera for.
struct ModeRequest {
  std::int32_t width = 0; ///< width and height 0: the largest size up to the default limit
  std::int32_t height = 0;
  PixelFormat pixels = PixelFormat::Auto;
  std::int32_t frameRate = 0; ///< 0: the highest rate up to the default limit
};

/// A request and, once the driver has switched, the mode it took.
struct ModeChoice {
  ModeRequest request;
  CameraMode chosen;
};

/// The mode of `modes` that answers `request`:
/// - the format: the one named when the camera offers it at any size, else the first of
///   MJPEG, YUYV, NV12, 24-bit, grey and then the older formats that it offers at the size;
/// - the size: the one asked for, or else the nearest offered in that format (the least sum of
///   the width and height differences, the larger on a tie); "the largest" is the largest up to
///   the default limit, or the smallest when every size is larger;
/// - the rate: the one asked for or else the nearest (the higher on a tie); by default the
///   highest up to the default limit, or the lowest when every rate is higher.
/// The size is chosen before the automatic format, so "auto" takes MJPEG only where the camera
/// offers it at the chosen size. @return none when `modes` is empty.
std::optional<CameraMode> chooseMode(std::span<const CameraMode> modes, const ModeRequest& request);

/// Whether the mode is exactly what the request named (a request for the largest size, the
/// automatic format or the default rate names none of them).
bool answersExactly(const CameraMode& mode, const ModeRequest& request);

} // namespace korrin::platform
