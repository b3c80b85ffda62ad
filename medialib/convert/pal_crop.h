#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// The two PAL picture sizes that are cut down to the NTSC-sized centre.
enum class PalSize {
  Full,  ///< 192 x 144 to 160 x 120
  Small, ///< 96 x 72 to 80 x 60
};

/// Geometry of a centred crop of a 24-bit picture, in pixels.
struct CropGeometry {
  std::size_t sourceWidth;
  std::size_t sourceHeight;
  std::size_t left;
  std::size_t top;
  std::size_t width;
  std::size_t height;

  constexpr std::size_t sourceSize() const { return 3 * sourceWidth * sourceHeight; }
  constexpr std::size_t outputSize() const { return 3 * width * height; }
};

/// The crop of each PAL size.
CropGeometry palCrop(PalSize size);

/**
 * Copies the centre of a 24-bit PAL picture (rows of exactly 3 x width bytes), row by row.
 * @param source at least palCrop(size).sourceSize() bytes.
 * @param destination at least palCrop(size).outputSize() bytes.
 * @return bytes written, palCrop(size).outputSize(); 0 (nothing written) when a span is short.
 */
std::size_t cropPalToNtsc(std::span<const std::uint8_t> source, PalSize size,
                          std::span<std::uint8_t> destination);

} // namespace korrin::convert
