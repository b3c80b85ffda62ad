#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantelo::motion {

/// An 8-bit grey picture, rows top-down without padding: the small picture the detector looks
/// at, and a mask as it was read.
struct GreyImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;

  void resize(std::int32_t newWidth, std::int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    pixels.resize(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
  }
  [[nodiscard]] std::size_t size() const { return pixels.size(); }
};

} // namespace vantelo::motion
