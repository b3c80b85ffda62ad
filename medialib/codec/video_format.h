#pragma once

#include <cstddef>
#include <cstdint>

namespace korrin::codec {

/// Bits 2-3 of the flags word: the source size and the size the frame is coded at.
enum class VideoSizeMode : std::uint32_t {
  Reduced = 0, ///< a 160 x 120 source coded at 80 x 60
  Small = 1,   ///< an 80 x 60 source coded as it is
  Full = 2,    ///< a 160 x 120 source coded as it is
  Invalid = 3, ///< not a size: both directions answer 0
};

/// The flags word that heads every compressed frame; bits 6-31 are carried but not used.
struct VideoFlags {
  std::uint32_t quality = 0; ///< 0..3; luma keeps its top 8 - (quality + 1) bits
  VideoSizeMode sizeMode = VideoSizeMode::Reduced;
  bool colour = false; ///< 24-bit source when set, 8-bit grey otherwise
  bool intra = false;  ///< prediction within the frame when set, from the reference otherwise

  static VideoFlags fromWord(std::uint32_t word) {
    return {word & 3u, static_cast<VideoSizeMode>((word >> 2) & 3u), (word & 16u) != 0,
            (word & 32u) != 0};
  }
  std::uint32_t word() const {
    return quality | (static_cast<std::uint32_t>(sizeMode) << 2) | (colour ? 16u : 0u) |
           (intra ? 32u : 0u);
  }
  unsigned shift() const { return quality + 1; }
  std::size_t bytesPerPixel() const { return colour ? 3 : 1; }
};

struct FrameSize {
  std::size_t width = 0;
  std::size_t height = 0;

  std::size_t pixels() const { return width * height; }
  /// The planar frame: the luma plane, then the V and the U plane of one sample per 4 x 4 block.
  std::size_t planarBytes() const { return pixels() * 9 / 8; }
  std::size_t lumaBytes() const { return pixels(); }
};

constexpr FrameSize kFullSize{160, 120};
constexpr FrameSize kSmallSize{80, 60};
/// Every frame decodes to this many bytes: 160 x 120 pixels of blue, green, red.
constexpr std::size_t kDecodedImageBytes = std::size_t{160} * 120 * 3;
constexpr std::size_t kFlagsBytes = 4;

/// The source and the coded size of each size mode other than Invalid.
struct SizeModeGeometry {
  FrameSize source;
  FrameSize coded;
};
constexpr SizeModeGeometry kSizeModes[] = {
    {kFullSize, kSmallSize},  // Reduced
    {kSmallSize, kSmallSize}, // Small
    {kFullSize, kFullSize},   // Full
};

inline const SizeModeGeometry& geometry(VideoSizeMode mode) {
  return kSizeModes[static_cast<std::size_t>(mode)];
}

} // namespace korrin::codec
