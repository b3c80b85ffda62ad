#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// Bytes of a YVU9 frame: the width x height luma plane, then the V and the U plane of
/// (width / 4) x (height / 4) samples each.
constexpr std::size_t yvu9FrameSize(std::size_t width, std::size_t height) {
  return width * height + 2 * (width / 4) * (height / 4);
}

/**
 * Converts a top-down YVU9 frame into a bottom-up 24-bit image (blue, green, red; rows of
 * 3 x width bytes): the first source row becomes the last output row.
 *
 * Pixels of a partial 4 x 4 block at the right or bottom edge (sizes that are not multiples of 4)
 * take the chroma of the nearest whole block; a frame narrower or lower than 4 pixels has no
 * chroma planes and comes out grey (luma only).
 * @param source at least yvu9FrameSize(width, height) bytes.
 * @param destination at least 3 x width x height bytes.
 * @return bytes written, 3 x width x height; 0 (nothing written) when a size is 0 or a span is
 *         too small.
 */
std::size_t yvu9ToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination);

} // namespace korrin::convert
