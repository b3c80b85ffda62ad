/*
 * Cuts the centre out of a 24-bit picture with one memcpy per output row, without scaling. The
 * geometry comes from a table by PalSize, and both spans are checked against it before the first
 * write.
 */
#include "convert/pal_crop.h"

#include <array>
#include <cstring>

namespace korrin::convert {
namespace {

// Indexed by the enumerator's value, so the rows must stay in PalSize's order.
constexpr std::array<CropGeometry, 2> kPalCrops = {{
    {192, 144, 16, 12, 160, 120}, // PalSize::Full
    {96, 72, 8, 6, 80, 60},       // PalSize::Small
}};

} // namespace

CropGeometry palCrop(PalSize size) {
  return kPalCrops[static_cast<std::size_t>(size)];
}

std::size_t cropPalToNtsc(std::span<const std::uint8_t> source, PalSize size,
                          std::span<std::uint8_t> destination) {
  const CropGeometry crop = palCrop(size);
  if (source.size() < crop.sourceSize() || destination.size() < crop.outputSize()) {
    return 0;
  }
  const std::size_t inRow = 3 * crop.sourceWidth;
  const std::size_t outRow = 3 * crop.width;
  for (std::size_t r = 0; r < crop.height; ++r) {
    // For Full, row 0 starts at byte 12 x 576 + 3 x 16 = 6960.
    std::memcpy(destination.data() + r * outRow,
                source.data() + (crop.top + r) * inRow + 3 * crop.left, outRow);
  }
  return crop.outputSize();
}

} // namespace korrin::convert
