/*
 * Describes each frame layout by one row of a constant table and answers questions about a format
 * from that row: its frame size, its grey levels and how to decode it. decodeToBgr24 checks both
 * buffers against the table's sizes and then calls the row's decoder through a function pointer.
 * The decoders share one signature for that reason, though some ignore the format, and leave the
 * size checks to decodeToBgr24. Nothing here keeps state between calls.
 */
#include "platform/video_format.h"

#include <algorithm>

#include "convert/grey.h"
#include "convert/mjpeg.h"
#include "convert/rgb555.h"
#include "convert/yuv.h"
#include "convert/yvu9.h"

namespace korrin::platform {
namespace {

using Decoder = std::size_t (*)(const VideoFormat&, std::span<const std::uint8_t>,
                                std::span<std::uint8_t>);

// Copies the whole frame without checking the image's size. That holds because decodeToBgr24 has
// cut the frame to 3 bytes per pixel and made sure the image has as many.
std::size_t copyBgr24(const VideoFormat&, std::span<const std::uint8_t> frame,
                      std::span<std::uint8_t> image) {
  std::copy(frame.begin(), frame.end(), image.begin());
  return frame.size();
}

// Neither this nor the grey decoders pass the dimensions on: frame and image both run bottom-up
// without gaps, so the pixels keep their order.
std::size_t decodeRgb555(const VideoFormat&, std::span<const std::uint8_t> frame,
                         std::span<std::uint8_t> image) {
  return convert::rgb555ToBgr24(frame, image);
}

std::size_t decodeGrey8(const VideoFormat&, std::span<const std::uint8_t> frame,
                        std::span<std::uint8_t> image) {
  return convert::grey8ToBgr24(frame, image);
}

std::size_t decodeGrey4(const VideoFormat&, std::span<const std::uint8_t> frame,
                        std::span<std::uint8_t> image) {
  return convert::quick4ToBgr24(frame, image);
}

std::size_t decodeGrey6(const VideoFormat&, std::span<const std::uint8_t> frame,
                        std::span<std::uint8_t> image) {
  return convert::quick6ToBgr24(frame, image);
}

// Width and height are needed here to find where the luma plane ends and the colour planes begin,
// and to turn the top-down rows into bottom-up ones.
std::size_t decodeYvu9(const VideoFormat& format, std::span<const std::uint8_t> frame,
                       std::span<std::uint8_t> image) {
  return convert::yvu9ToBgr24(frame, static_cast<std::size_t>(format.width),
                              static_cast<std::size_t>(format.height), image);
}

std::size_t decodeYuyv(const VideoFormat& format, std::span<const std::uint8_t> frame,
                       std::span<std::uint8_t> image) {
  return convert::yuyvToBgr24(frame, static_cast<std::size_t>(format.width),
                              static_cast<std::size_t>(format.height), image);
}

std::size_t decodeNv12(const VideoFormat& format, std::span<const std::uint8_t> frame,
                       std::span<std::uint8_t> image) {
  return convert::nv12ToBgr24(frame, static_cast<std::size_t>(format.width),
                              static_cast<std::size_t>(format.height), image);
}

std::size_t decodeMjpeg(const VideoFormat& format, std::span<const std::uint8_t> frame,
                        std::span<std::uint8_t> image) {
  return convert::mjpegToBgr24(frame, static_cast<std::size_t>(format.width),
                               static_cast<std::size_t>(format.height), image);
}

std::uint8_t noGrey(std::size_t) {
  return 0;
}
std::uint8_t directGrey(std::size_t v) {
  return static_cast<std::uint8_t>(v);
}
// Nibble 0 is black, 1..15 run from near-white down to dark grey.
std::uint8_t inverted4Grey(std::size_t v) {
  // Sample 1 gives 240 and sample 15 gives 16. Sample 0 needs its own case, as the formula would
  // give 256, which a byte cannot hold.
  return static_cast<std::uint8_t>(v == 0 ? 0 : 16 * (16 - v));
}
// Sample 0 gives 252 and sample 63 gives 0; the formula holds for samples up to 63.
std::uint8_t inverted6Grey(std::size_t v) {
  return static_cast<std::uint8_t>(4 * (63 - v));
}

struct LayoutFacts {
  FrameLayout layout;
  std::size_t bitsPerPixel;
  std::size_t greyLevels; ///< colour-table entries of the format description
  std::uint8_t (*level)(std::size_t sample);
  Decoder decode;
  bool compressed; ///< a frame is as long as its picture needs, at most frameBytes()
};

// Indexed by FrameLayout.
constexpr LayoutFacts layouts[] = {
    {FrameLayout::Bgr24, 24, 0, noGrey, copyBgr24, false},
    {FrameLayout::Rgb555, 16, 0, noGrey, decodeRgb555, false},
    {FrameLayout::Grey8, 8, 256, directGrey, decodeGrey8, false},
    {FrameLayout::Grey4Inverted, 4, 16, inverted4Grey, decodeGrey4, false},
    {FrameLayout::Grey6Inverted, 8, 64, inverted6Grey, decodeGrey6, false},
    {FrameLayout::Yvu9, 9, 0, noGrey, decodeYvu9, false},
    {FrameLayout::Yuyv, 16, 0, noGrey, decodeYuyv, false},
    {FrameLayout::Nv12, 12, 0, noGrey, decodeNv12, false},
    {FrameLayout::Mjpeg, 24, 0, noGrey, decodeMjpeg, true},
};

// Checks at compile time that each row stands at the position of its enumerator, since factsOf
// indexes the table without searching. A new layout needs its row at the matching place.
constexpr bool indexedByLayout() {
  for (std::size_t i = 0; i < std::size(layouts); ++i) {
    if (static_cast<std::size_t>(layouts[i].layout) != i) {
      return false;
    }
  }
  return true;
}
static_assert(indexedByLayout());

const LayoutFacts& factsOf(FrameLayout layout) {
  return layouts[static_cast<std::size_t>(layout)];
}

// Both factors are widened before the multiplication, so the product is not formed in 32-bit
// signed arithmetic where size_t is wider.
std::size_t pixels(const VideoFormat& format) {
  return static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height);
}

} // namespace

std::size_t frameBytes(const VideoFormat& format) {
  // Multiplies before dividing, as 9 / 8 alone would be cut to 1: a 160 x 120 Yvu9 frame takes
  // 19200 * 9 / 8 = 21600 bytes.
  return pixels(format) * factsOf(format.layout).bitsPerPixel / 8;
}

std::size_t colourTableEntries(const VideoFormat& format) {
  return factsOf(format.layout).greyLevels;
}

std::uint8_t greyLevel(const VideoFormat& format, std::size_t sample) {
  return factsOf(format.layout).level(sample);
}

bool decodeToBgr24(const VideoFormat& format, std::span<const std::uint8_t> frame,
                   std::span<std::uint8_t> image) {
  const LayoutFacts& facts = factsOf(format.layout);
  // A compressed frame counts at its own length, so for it only the test for zero bytes can refuse
  // the frame. Other layouts need a full frame, and bytes beyond it are cut off before decoding.
  const std::size_t bytes = facts.compressed ? frame.size() : frameBytes(format);
  if (frame.size() < bytes || image.size() < 3 * pixels(format) || bytes == 0) {
    return false;
  }
  return facts.decode(format, frame.first(bytes), image) != 0;
}

} // namespace korrin::platform
