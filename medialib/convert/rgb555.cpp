#include "convert/rgb555.h"

#include "convert/vector_clones.h"

namespace korrin::convert {
namespace {

KORRIN_VECTOR_CLONES
void convertPixels(const std::uint8_t* __restrict in, std::size_t pixels,
                   std::uint8_t* __restrict out) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned word = in[2 * i] | (unsigned{in[2 * i + 1]} << 8);
    out[3 * i] = static_cast<std::uint8_t>(word << 3);
    out[3 * i + 1] = static_cast<std::uint8_t>((word >> 2) & 0xF8);
    out[3 * i + 2] = static_cast<std::uint8_t>((word >> 7) & 0xF8);
  }
}

} // namespace

std::size_t rgb555ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = rgb555OutputSize(source.size());
  if (destination.size() < outputSize) {
    return 0;
  }
  convertPixels(source.data(), outputSize / 3, destination.data());
  return outputSize;
}

} // namespace korrin::convert
