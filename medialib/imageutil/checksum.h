#pragma once

#include <cstdint>
#include <numeric>
#include <span>

namespace korrin::imageutil {

/// The sum of all bytes modulo 256.
constexpr std::uint8_t checksum(std::span<const std::uint8_t> data) {
  return std::accumulate(
      data.begin(), data.end(), std::uint8_t{0},
      [](std::uint8_t sum, std::uint8_t byte) { return static_cast<std::uint8_t>(sum + byte); });
}

} // namespace korrin::imageutil
