#pragma once

#include <cstdint>
#include <vector>

namespace korrin::platform {

/// A pixel format at a size and a rate, as a V4L2 camera is asked for it.
struct V4l2Mode {
  std::uint32_t fourcc = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t frameRate = 0; ///< frames per second; 0 leaves the camera at its own rate

  bool operator==(const V4l2Mode&) const = default;
};

/// Whether the camera lists `fourcc` among its formats (libv4l2 lists those it converts to).
bool offersV4l2Format(int fd, std::uint32_t fourcc);

/// The sizes the camera lists for `fourcc` up to `maxWidth` x `maxHeight`, largest first: each
/// discrete size, and within a stepwise or continuous range its largest size and the common
/// sizes of cameras that fall on its steps.
std::vector<std::pair<std::uint32_t, std::uint32_t>>
listV4l2Sizes(int fd, std::uint32_t fourcc, std::uint32_t maxWidth, std::uint32_t maxHeight);

/// Every mode of the formats Korrin32 takes (see v4l2_formats.h), up to the largest size a host
/// may ask for: each listed size at each frame rate the camera lists for it (the discrete
/// intervals rounded to whole frames a second; within a range its highest rate and the common
/// rates that fall in it). A size without listed intervals has one mode at the default rate.
std::vector<V4l2Mode> enumerateV4l2Modes(int fd);

} // namespace korrin::platform
