#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::platform {

/// How the bytes of a frame are laid out. The layouts of today's cameras (Yuyv, Nv12, Mjpeg) and
/// Yvu9 are top-down as cameras send them; the others store their rows bottom-up.
enum class FrameLayout {
  Bgr24,         ///< blue, green, red
  Rgb555,        ///< little-endian words, bits 0-4 blue, 5-9 green, 10-14 red
  Grey8,         ///< one byte per pixel, 0 black
  Grey4Inverted, ///< two pixels per byte, high nibble first; 0 black, 1 near-white .. 15 dark
  Grey6Inverted, ///< one pixel per byte, 0..63, 0 brightest
  Yvu9,          ///< top-down luma plane, then V and U planes of one sample per 4 x 4 block
  Yuyv,          ///< packed 4:2:2, Y0 U Y1 V for each pair of pixels
  Nv12,          ///< luma plane, then U V pairs of one sample each per 2 x 2 block
  Mjpeg,         ///< one baseline JPEG picture per frame, without Huffman tables, of any length
};

/// A driver's current format as the format query reports it.
struct VideoFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  FrameLayout layout = FrameLayout::Bgr24;

  bool operator==(const VideoFormat&) const = default;
};

/// Bytes of one frame of the format; for Mjpeg the most a frame may take, that of 24-bit pixels.
std::size_t frameBytes(const VideoFormat& format);

/// Entries of the colour table that follows the format's bitmap header: the grey levels of the
/// grey layouts' samples, none for the colour layouts.
std::size_t colourTableEntries(const VideoFormat& format);

/// The grey level that sample value `sample` of a grey layout shows.
std::uint8_t greyLevel(const VideoFormat& format, std::size_t sample);

/// Decodes a frame into a gap-less bottom-up 24-bit image of 3 x width x height bytes (to show it
/// or to sample its colours). @return false when a buffer is too small.
bool decodeToBgr24(const VideoFormat& format, std::span<const std::uint8_t> frame,
                   std::span<std::uint8_t> image);

} // namespace korrin::platform
