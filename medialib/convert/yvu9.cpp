#include "convert/yvu9.h"

#include <algorithm>
#include <array>

namespace korrin::convert {
namespace {

/// Pixels whose chroma offsets are expanded at once; small enough for the stack.
constexpr std::size_t kChunk = 256;

/// Per-pixel offsets that the chroma of a pixel's block adds to its luma, one array per colour.
struct ChromaOffsets {
  std::array<std::int16_t, kChunk> blue;
  std::array<std::int16_t, kChunk> green;
  std::array<std::int16_t, kChunk> red;
};

/// Offsets of one block: the samples count double and signed (128 is 0, 0 is -256).
/// Green subtracts dv / 6 truncated towards zero and du / 8 rounded down (an arithmetic shift).
void blockOffsets(std::uint8_t v, std::uint8_t u, std::int16_t& blue, std::int16_t& green,
                  std::int16_t& red) {
  const int dv = 2 * v - 256;
  const int du = 2 * u - 256;
  blue = static_cast<std::int16_t>(du);
  green = static_cast<std::int16_t>(-(dv / 6) - (du >> 3));
  red = static_cast<std::int16_t>(dv);
}

std::uint8_t clampByte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

/// Converts `count` pixels of one row with their expanded offsets.
void convertSpan(const std::uint8_t* luma, const ChromaOffsets& offsets, std::size_t count,
                 std::uint8_t* out) {
  for (std::size_t j = 0; j < count; ++j) {
    const int y = luma[j];
    out[3 * j] = clampByte(y + offsets.blue[j]);
    out[3 * j + 1] = clampByte(y + offsets.green[j]);
    out[3 * j + 2] = clampByte(y + offsets.red[j]);
  }
}

} // namespace

std::size_t yvu9ToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 3 * width * height;
  if (width == 0 || height == 0 || source.size() < yvu9FrameSize(width, height) ||
      destination.size() < outputSize) {
    return 0;
  }
  const std::size_t blockColumns = width / 4;
  const std::size_t blockRows = height / 4;
  const bool hasChroma = blockColumns > 0 && blockRows > 0;
  const std::uint8_t* const luma = source.data();
  const std::uint8_t* const vPlane = luma + width * height;
  const std::uint8_t* const uPlane = vPlane + blockColumns * blockRows;

  ChromaOffsets offsets{};
  for (std::size_t i = 0; i < height; ++i) {
    // The source's first row is the bitmap's last: write each row straight to its mirrored place.
    std::uint8_t* const outRow = destination.data() + 3 * width * (height - 1 - i);
    const std::size_t planeRow = std::min(i / 4, blockRows - 1) * blockColumns;
    for (std::size_t j0 = 0; j0 < width; j0 += kChunk) {
      const std::size_t count = std::min(kChunk, width - j0);
      for (std::size_t j = 0; j < count; ++j) {
        if (hasChroma) {
          const std::size_t k = planeRow + std::min((j0 + j) / 4, blockColumns - 1);
          blockOffsets(vPlane[k], uPlane[k], offsets.blue[j], offsets.green[j], offsets.red[j]);
        } else {
          blockOffsets(128, 128, offsets.blue[j], offsets.green[j], offsets.red[j]);
        }
      }
      convertSpan(luma + i * width + j0, offsets, count, outRow + 3 * j0);
    }
  }
  return outputSize;
}

} // namespace korrin::convert
