#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/video_format.h"

namespace korrin::platform {

/// A pixel format of a V4L2 camera that Korrin32 takes, and how its frames become frames of the
/// library's own layouts.
struct V4l2PixelFormat {
  std::uint32_t fourcc;
  std::uint16_t bitCount;    ///< as the format query reports it
  std::uint32_t compression; ///< 0 or a KORRIN32_FOURCC_* code
  FrameLayout layout;
  std::size_t rowBytesPerPixel; ///< of the first plane's rows; 0 for a compressed frame
  bool redFirst;                ///< 24-bit pixels in the order red, green, blue
};

/// The formats taken, in the order of preference between two that give the same frames (BGR24
/// before RGB24, which must be swapped). Formats outside it reach the library as BGR24 through
/// libv4l2's conversion, which lists that among the camera's own.
std::span<const V4l2PixelFormat> v4l2PixelFormats();

/// The entry of `fourcc`, or null.
const V4l2PixelFormat* findV4l2PixelFormat(std::uint32_t fourcc);

VideoFormat videoFormatOf(const V4l2PixelFormat& pixels, std::uint32_t width, std::uint32_t height);

/// Turns a device frame (top-down rows `bytesPerLine` apart, or a compressed picture of
/// `raw.size()` bytes) into `frame` in the layout's own order: tight rows, 24-bit and grey
/// bottom-up with blue first. @return the frame's length; 0 when the device frame is too short
/// or a compressed one does not fit `frame`.
/// The device frame itself when it already is what unpackV4l2Frame would make of it (a
/// compressed picture, or tight top-down rows of a layout kept top-down, in its own byte order);
/// none when it must be unpacked or is too short.
std::optional<std::span<const std::uint8_t>> v4l2FrameAsDelivered(const V4l2PixelFormat& pixels,
                                                                  const VideoFormat& format,
                                                                  std::span<const std::uint8_t> raw,
                                                                  std::size_t bytesPerLine);

std::size_t unpackV4l2Frame(const V4l2PixelFormat& pixels, const VideoFormat& format,
                            std::span<const std::uint8_t> raw, std::size_t bytesPerLine,
                            std::span<std::uint8_t> frame);

} // namespace korrin::platform
