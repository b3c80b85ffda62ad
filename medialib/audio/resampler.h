#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::audio {

/**
 * Shrinks `source` (n samples) to `destination` (m samples, 1 <= m < n) with the library's fixed
 * interpolation weight: the fractional part of n / m, the same for every sample.
 * @return the number of samples written (m), or -1 unless 1 <= m < n.
 */
std::int32_t downSample(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

/**
 * Stretches `source` (n samples) to `destination` (m samples, 1 <= n <= m) by linear
 * interpolation; the last sample is the source's last one.
 */
void upSample(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

} // namespace korrin::audio
