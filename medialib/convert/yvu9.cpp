#include "convert/yvu9.h"

#include <algorithm>
#include <array>

#include "convert/vector_clones.h"

namespace korrin::convert {
namespace {

/// Pixels converted per pass over the expanded chroma offsets; a multiple of the block width and
/// small enough for the stack.
constexpr std::size_t kChunk = 256;

/// Per-pixel offsets that the chroma of a pixel's block adds to its luma, one array per colour.
struct ChromaOffsets {
  std::array<std::int16_t, kChunk> blue;
  std::array<std::int16_t, kChunk> green;
  std::array<std::int16_t, kChunk> red;
};

/// Offsets of one block: the samples count double and signed (128 is 0, 0 is -256). Green
/// subtracts dv / 6 truncated towards zero and du / 8 rounded down (an arithmetic shift).
struct BlockOffsets {
  std::int16_t blue;
  std::int16_t green;
  std::int16_t red;
};

BlockOffsets blockOffsets(std::uint8_t v, std::uint8_t u) {
  const int dv = 2 * v - 256;
  const int du = 2 * u - 256;
  return {static_cast<std::int16_t>(du), static_cast<std::int16_t>(-(dv / 6) - (du >> 3)),
          static_cast<std::int16_t>(dv)};
}

void setOffsets(ChromaOffsets& offsets, std::size_t pixel, BlockOffsets block) {
  offsets.blue[pixel] = block.blue;
  offsets.green[pixel] = block.green;
  offsets.red[pixel] = block.red;
}

/// Expands the offsets of `blocks` whole blocks to four pixels each.
KORRIN_VECTOR_CLONES
void expandBlocks(const std::uint8_t* __restrict v, const std::uint8_t* __restrict u,
                  std::size_t blocks, ChromaOffsets& __restrict offsets) {
  for (std::size_t c = 0; c < blocks; ++c) {
    const BlockOffsets block = blockOffsets(v[c], u[c]);
    for (std::size_t m = 0; m < 4; ++m) {
      setOffsets(offsets, 4 * c + m, block);
    }
  }
}

/// Offsets of the `count` pixels from column `first` on, for one row of blocks (`blockColumns`
/// samples of each plane, none for a frame without chroma). Pixels past the last whole block
/// take its chroma.
void fillOffsets(const std::uint8_t* v, const std::uint8_t* u, std::size_t blockColumns,
                 std::size_t first, std::size_t count, ChromaOffsets& offsets) {
  if (blockColumns == 0) {
    for (std::size_t p = 0; p < count; ++p) {
      setOffsets(offsets, p, blockOffsets(128, 128));
    }
    return;
  }
  const std::size_t firstBlock = first / 4;
  const std::size_t wholeBlocks =
      firstBlock < blockColumns ? std::min(count / 4, blockColumns - firstBlock) : 0;
  expandBlocks(v + firstBlock, u + firstBlock, wholeBlocks, offsets);
  for (std::size_t p = 4 * wholeBlocks; p < count; ++p) {
    const std::size_t c = std::min((first + p) / 4, blockColumns - 1);
    setOffsets(offsets, p, blockOffsets(v[c], u[c]));
  }
}

std::uint8_t clampByte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

/// Converts `count` pixels of one row with their expanded offsets.
KORRIN_VECTOR_CLONES
void convertSpan(const std::uint8_t* __restrict luma, const ChromaOffsets& __restrict offsets,
                 std::size_t count, std::uint8_t* __restrict out) {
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
  const std::size_t blockRows = height / 4;
  // A frame narrower or lower than a block has no chroma: it converts as if every sample were 128.
  const std::size_t blockColumns = blockRows > 0 ? width / 4 : 0;
  const std::uint8_t* const luma = source.data();
  const std::uint8_t* const vPlane = luma + width * height;
  const std::uint8_t* const uPlane = vPlane + (width / 4) * blockRows;

  ChromaOffsets offsets{};
  for (std::size_t top = 0; top < height; top += 4) {
    // Rows below the last whole block row use its chroma.
    const std::size_t planeRow =
        blockRows > 0 ? std::min(top / 4, blockRows - 1) * blockColumns : 0;
    const std::size_t rows = std::min<std::size_t>(4, height - top);
    for (std::size_t first = 0; first < width; first += kChunk) {
      const std::size_t count = std::min(kChunk, width - first);
      fillOffsets(vPlane + planeRow, uPlane + planeRow, blockColumns, first, count, offsets);
      for (std::size_t i = top; i < top + rows; ++i) {
        // The source's first row is the bitmap's last: each row goes straight to its mirrored
        // place, which gives the same picture as converting and then swapping rows in place.
        std::uint8_t* const outRow = destination.data() + 3 * width * (height - 1 - i);
        convertSpan(luma + i * width + first, offsets, count, outRow + 3 * first);
      }
    }
  }
  return outputSize;
}

} // namespace korrin::convert
