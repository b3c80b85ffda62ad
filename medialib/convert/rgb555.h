#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// Source bytes of one group of eight 5-5-5 pixels; a shorter tail is not converted.
inline constexpr std::size_t kRgb555GroupBytes = 16;

/// Output bytes `rgb555ToBgr24` writes for a source of `sourceBytes` bytes: whole groups only.
constexpr std::size_t rgb555OutputSize(std::size_t sourceBytes) {
  return (sourceBytes / kRgb555GroupBytes) * 8 * 3;
}

/**
 * Converts little-endian 5-5-5 words (bits 0-4 blue, 5-9 green, 10-14 red, bit 15 ignored) into
 * 24-bit pixels, each 5-bit value in the top bits of its byte and the low three bits 0. Only whole
 * groups of 8 pixels are converted.
 * @param destination at least rgb555OutputSize(source.size()) bytes.
 * @return bytes written, rgb555OutputSize(source.size()); 0 (nothing written) when the
 *         destination is short.
 */
std::size_t rgb555ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination);

} // namespace korrin::convert
