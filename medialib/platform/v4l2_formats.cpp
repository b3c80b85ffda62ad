/*
 * Holds the table of pixel formats taken from a camera and turns raw device frames into the layout
 * the library expects. v4l2FrameAsDelivered() returns the device's own bytes when they already
 * fit, and unpackV4l2Frame() copies them otherwise, dropping row padding, turning some layouts
 * bottom-up and swapping red and blue. Both rely on `format` and `bytesPerLine` describing the
 * mode the raw bytes were captured in.
 */
#include "platform/v4l2_formats.h"

#include <algorithm>
#include <cstring>
#include <linux/videodev2.h>

#include "korrin32.h"

namespace korrin::platform {
namespace {

using L = FrameLayout;

// Modes are listed in this order, and BGR24 has to stay ahead of RGB24: both give the same library
// format, and the camera code keeps the first. The number before the flag is the bytes per pixel
// in one row, which is 1 for NV12's luma and 0 for MJPEG, which has no rows.
constexpr V4l2PixelFormat kFormats[] = {
    {V4L2_PIX_FMT_MJPEG, 24, KORRIN32_FOURCC_MJPG, L::Mjpeg, 0, false},
    {V4L2_PIX_FMT_YUYV, 16, KORRIN32_FOURCC_YUYV, L::Yuyv, 2, false},
    {V4L2_PIX_FMT_NV12, 12, KORRIN32_FOURCC_NV12, L::Nv12, 1, false},
    {V4L2_PIX_FMT_BGR24, 24, 0, L::Bgr24, 3, false},
    {V4L2_PIX_FMT_RGB24, 24, 0, L::Bgr24, 3, true},
    {V4L2_PIX_FMT_GREY, 8, 0, L::Grey8, 1, false},
    {V4L2_PIX_FMT_YVU410, 9, KORRIN32_FOURCC_YVU9, L::Yvu9, 1, false},
};

/// Copies `rows` rows of `rowBytes` from rows `bytesPerLine` apart, in order or reversed.
void copyRows(const std::uint8_t* from, std::size_t bytesPerLine, std::size_t rowBytes,
              std::size_t rows, bool reverse, std::uint8_t* to) {
  for (std::size_t r = 0; r < rows; ++r) {
    // Target rows are packed without gaps. Reversed, row 0 of 240 lands at row 239.
    std::memcpy(to + (reverse ? rows - 1 - r : r) * rowBytes, from + r * bytesPerLine, rowBytes);
  }
}

} // namespace

std::span<const V4l2PixelFormat> v4l2PixelFormats() {
  return kFormats;
}

const V4l2PixelFormat* findV4l2PixelFormat(std::uint32_t fourcc) {
  const auto* at = std::find_if(std::begin(kFormats), std::end(kFormats),
                                [fourcc](const V4l2PixelFormat& f) { return f.fourcc == fourcc; });
  return at != std::end(kFormats) ? at : nullptr;
}

VideoFormat videoFormatOf(const V4l2PixelFormat& pixels, std::uint32_t width,
                          std::uint32_t height) {
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), pixels.bitCount,
          pixels.compression, pixels.layout};
}

// The result points into `raw` and lives no longer than it does. An empty optional means the frame
// has to be unpacked.
std::optional<std::span<const std::uint8_t>> v4l2FrameAsDelivered(const V4l2PixelFormat& pixels,
                                                                  const VideoFormat& format,
                                                                  std::span<const std::uint8_t> raw,
                                                                  std::size_t bytesPerLine) {
  if (pixels.layout == L::Mjpeg) {
    return raw.empty() ? std::nullopt : std::optional(raw);
  }
  const std::size_t bytes = frameBytes(format);
  const std::size_t rowBytes = pixels.rowBytesPerPixel * static_cast<std::size_t>(format.width);
  // YUYV at 640 pixels needs 1280 bytes a row; if the driver pads to 1344, the frame cannot be
  // used in place. YVU9 is taken as packed whatever the row length says.
  const bool tightRows = pixels.layout == L::Yvu9 || bytesPerLine == rowBytes;
  const bool reordered = pixels.layout == L::Bgr24 || pixels.layout == L::Grey8 || pixels.redFirst;
  if (!tightRows || reordered || raw.size() < bytes) {
    return std::nullopt;
  }
  // Drops whatever the driver appended after the image.
  return raw.first(bytes);
}

// Returns the number of bytes written to `frame`, or 0 when the frame is refused.
std::size_t unpackV4l2Frame(const V4l2PixelFormat& pixels, const VideoFormat& format,
                            std::span<const std::uint8_t> raw, std::size_t bytesPerLine,
                            std::span<std::uint8_t> frame) {
  const auto width = static_cast<std::size_t>(format.width);
  const auto height = static_cast<std::size_t>(format.height);
  const std::size_t bytes = frameBytes(format);
  if (pixels.layout == L::Mjpeg) {
    // Compressed frames vary in length, so the only limit is the room in `frame`.
    if (raw.empty() || raw.size() > frame.size()) {
      return 0;
    }
    std::copy(raw.begin(), raw.end(), frame.begin());
    return raw.size();
  }
  if (frame.size() < bytes) {
    return 0;
  }
  if (pixels.layout == L::Yvu9) {
    // Planes of quarter rows follow the luma: taken whole, as the camera packs them.
    if (raw.size() < bytes) {
      return 0;
    }
    std::copy_n(raw.begin(), bytes, frame.begin());
    return bytes;
  }
  const std::size_t rowBytes = pixels.rowBytesPerPixel * width;
  // NV12's chroma rows follow the luma rows at the same distance.
  const std::size_t rows = pixels.layout == L::Nv12 ? height + height / 2 : height;
  // The last row may come without its padding: 480 rows of 1280 bytes, 1344 apart, need 645056
  // bytes and not 645120. The test for 0 rows comes first because rows - 1 would wrap around.
  if (rows == 0 || raw.size() < bytesPerLine * (rows - 1) + rowBytes) {
    return 0;
  }
  const bool bottomUp = pixels.layout == L::Bgr24 || pixels.layout == L::Grey8;
  copyRows(raw.data(), bytesPerLine, rowBytes, rows, bottomUp, frame.data());
  if (pixels.redFirst) {
    // Swaps in the copy, after the rows are packed, so pixels follow each other every three bytes
    // and the camera's buffer stays untouched.
    for (std::size_t i = 0; i + 2 < bytes; i += 3) {
      std::swap(frame[i], frame[i + 2]);
    }
  }
  return bytes;
}

} // namespace korrin::platform
