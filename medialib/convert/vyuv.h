#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// The fixed planar frame of `vyuvToBgr24`: a 160 x 120 luma plane, then two 40 x 30 chroma
/// planes, one sample per 4 x 4 block.
inline constexpr std::size_t kVyuvWidth = 160;
inline constexpr std::size_t kVyuvHeight = 120;
inline constexpr std::size_t kVyuvLumaSize = kVyuvWidth * kVyuvHeight;
inline constexpr std::size_t kVyuvChromaSize = (kVyuvWidth / 4) * (kVyuvHeight / 4);
inline constexpr std::size_t kVyuvFrameSize = kVyuvLumaSize + 2 * kVyuvChromaSize;
inline constexpr std::size_t kVyuvOutputSize = 3 * kVyuvLumaSize;

/**
 * Converts the fixed 160 x 120 planar frame into 24-bit pixels in the source's row order. With a
 * and d the block's samples of the first and second chroma plane: blue = y + a,
 * green = y - a / 2 - d / 6, red = y + d, each modulo 256 (wrapping, not limited).
 * @param source at least kVyuvFrameSize bytes.
 * @param destination at least kVyuvOutputSize bytes.
 * @return bytes written, kVyuvOutputSize; 0 (nothing written) when a span is short.
 */
std::size_t vyuvToBgr24(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

} // namespace korrin::convert
