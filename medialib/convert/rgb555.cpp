#include "convert/rgb555.h"

namespace korrin::convert {

std::size_t rgb555ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = rgb555OutputSize(source.size());
  if (destination.size() < outputSize) {
    return 0;
  }
  const std::size_t pixels = outputSize / 3;
  const std::uint8_t* in = source.data();
  std::uint8_t* out = destination.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned word = in[2 * i] | (unsigned{in[2 * i + 1]} << 8);
    out[3 * i] = static_cast<std::uint8_t>(word << 3);
    out[3 * i + 1] = static_cast<std::uint8_t>((word >> 2) & 0xF8);
    out[3 * i + 2] = static_cast<std::uint8_t>((word >> 7) & 0xF8);
  }
  return outputSize;
}

} // namespace korrin::convert
