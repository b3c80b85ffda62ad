/*
 * Expands a planar frame with one chroma pair per 4 x 4 block into packed 24-bit pixels in a
 * single pass, after checking both spans.
 */
#include "convert/vyuv.h"

namespace korrin::convert {

std::size_t vyuvToBgr24(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  if (source.size() < kVyuvFrameSize || destination.size() < kVyuvOutputSize) {
    return 0;
  }
  const std::uint8_t* const luma = source.data();
  const std::uint8_t* const first = luma + kVyuvLumaSize;
  const std::uint8_t* const second = first + kVyuvChromaSize;
  constexpr std::size_t blockColumns = kVyuvWidth / 4;
  for (std::size_t row = 0; row < kVyuvHeight; ++row) {
    // Four luma rows share a chroma row: row 7, column 9 reads sample 1 * 40 + 2 = 42 of both
    // planes.
    const std::size_t planeRow = (row / 4) * blockColumns;
    std::uint8_t* out = destination.data() + 3 * kVyuvWidth * row;
    for (std::size_t column = 0; column < kVyuvWidth; ++column) {
      const unsigned a = first[planeRow + column / 4];
      const unsigned d = second[planeRow + column / 4];
      const unsigned y = luma[row * kVyuvWidth + column];
      // Unsigned arithmetic wraps modulo 256 once narrowed, as the format expects.
      out[3 * column] = static_cast<std::uint8_t>(y + a);
      // With y = 10, a = 200 and d = 60 this is 10 - 100 - 10 = -100, stored as 156.
      out[3 * column + 1] = static_cast<std::uint8_t>(y - a / 2 - d / 6);
      out[3 * column + 2] = static_cast<std::uint8_t>(y + d);
    }
  }
  return kVyuvOutputSize;
}

} // namespace korrin::convert
