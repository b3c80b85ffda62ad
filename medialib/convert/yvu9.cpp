#include "convert/yvu9.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "convert/byte_vectors.h"

namespace korrin::convert {
namespace {

/// Pixels converted per pass over one row of blocks; a multiple of the 16-pixel wide step and
/// small enough for the stack.
constexpr std::size_t kChunk = 256;
constexpr std::size_t kChunkBlocks = kChunk / 4;

/// clamp(y + offset) to 0..255 for every luma byte y, in byte arithmetic without overflow:
/// max(min(y, high), low) + add, the sum taken modulo 256.
struct ByteClamp {
  std::uint8_t high;
  std::uint8_t low;
  std::uint8_t add;
};

constexpr ByteClamp byteClamp(int offset) {
  // An offset of -256 takes every luma to 0, as -255 does, and 255 fits a byte.
  const int o = std::max(offset, -255);
  return {static_cast<std::uint8_t>(255 - std::max(o, 0)),
          static_cast<std::uint8_t>(std::max(-o, 0)), static_cast<std::uint8_t>(o & 0xFF)};
}

/// What a block's chroma does to its pixels' blue, green and red: the samples count double and
/// signed (128 is 0, 0 is -256). Green subtracts dv / 6 truncated towards zero and du / 8 rounded
/// down (an arithmetic shift).
struct BlockColours {
  ByteClamp blue;
  ByteClamp green;
  ByteClamp red;
};

constexpr BlockColours blockColours(std::uint8_t v, std::uint8_t u) {
  const int dv = 2 * v - 256;
  const int du = 2 * u - 256;
  return {byteClamp(du), byteClamp(-(dv / 6) - (du >> 3)), byteClamp(dv)};
}

/// The clamps of `count` bytes, one array per part of the clamp.
template <std::size_t kCount> struct Clamps {
  std::array<std::uint8_t, kCount> high;
  std::array<std::uint8_t, kCount> low;
  std::array<std::uint8_t, kCount> add;

  void set(std::size_t at, ByteClamp clamp) {
    high[at] = clamp.high;
    low[at] = clamp.low;
    add[at] = clamp.add;
  }
};

/// Blue, green and red of each block of a chunk in 4 bytes (the fourth unused), so that the
/// bytes of 4 blocks fill one 16-byte vector.
using BlockClamps = Clamps<4 * kChunkBlocks>;
/// Every output byte of a chunk's row, in the output's order.
using PixelClamps = Clamps<3 * kChunk>;

void setBlock(BlockClamps& clamps, std::size_t block, BlockColours colours) {
  clamps.set(4 * block, colours.blue);
  clamps.set(4 * block + 1, colours.green);
  clamps.set(4 * block + 2, colours.red);
}

#if defined(KORRIN_BYTE_VECTORS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KORRIN_YVU9_WIDE 1

/// The three parts of the clamps of 8 offsets, in 16-bit lanes.
struct WideClamps {
  Shorts8 high;
  Shorts8 low;
  Shorts8 add;
};

[[gnu::always_inline]] inline Shorts8 wideMax(Shorts8 a, Shorts8 b) {
  return a > b ? a : b;
}

[[gnu::always_inline]] inline WideClamps wideClamps(Shorts8 offset) {
  const Shorts8 o = wideMax(offset, Shorts8{} - 255);
  return {255 - wideMax(o, Shorts8{}), wideMax(-o, Shorts8{}), o & 0xFF};
}

[[gnu::always_inline]] inline Shorts8 loadSamples(const std::uint8_t* in) {
  Bytes8 bytes;
  std::memcpy(&bytes, in, sizeof bytes);
  return __builtin_convertvector(bytes, Shorts8) - 128;
}

/// Stores the records of 8 blocks: blue and green as the two bytes of one 16-bit lane, red in
/// the low byte of the next.
[[gnu::always_inline]] inline void storeRecords(Shorts8 blue, Shorts8 green, Shorts8 red,
                                                std::uint8_t* out) {
  const Shorts8 blueGreen = blue | (green << 8);
  constexpr Shorts8 firstFour = {0, 8, 1, 9, 2, 10, 3, 11};
  constexpr Shorts8 lastFour = {4, 12, 5, 13, 6, 14, 7, 15};
  const Shorts8 first = __builtin_shuffle(blueGreen, red, firstFour);
  const Shorts8 last = __builtin_shuffle(blueGreen, red, lastFour);
  std::memcpy(out, &first, sizeof first);
  std::memcpy(out + 16, &last, sizeof last);
}

/// blockColours() of 8 blocks at once, stored as records from block `block` on.
[[gnu::always_inline]] inline void setEightBlocks(const std::uint8_t* v, const std::uint8_t* u,
                                                  BlockClamps& clamps, std::size_t block) {
  const Shorts8 sv = loadSamples(v); // dv / 2
  const Shorts8 su = loadSamples(u); // du / 2
  // dv / 6 truncated is sv / 3 truncated: |sv| <= 128, where x * 171 >> 9 is x / 3 rounded down.
  const Shorts8 sign = sv >> 15;
  const Shorts8 third = (wideMax(sv, -sv) * 171) >> 9;
  const Shorts8 greenOffset = -((third ^ sign) - sign) - (su >> 2);
  const WideClamps blue = wideClamps(su + su);
  const WideClamps green = wideClamps(greenOffset);
  const WideClamps red = wideClamps(sv + sv);
  storeRecords(blue.high, green.high, red.high, clamps.high.data() + 4 * block);
  storeRecords(blue.low, green.low, red.low, clamps.low.data() + 4 * block);
  storeRecords(blue.add, green.add, red.add, clamps.add.data() + 4 * block);
}

#endif

/// The clamps of the blocks that cover the `count` pixels from column `first` on, for one row of
/// blocks (`blockColumns` samples of each plane, none for a frame without chroma). Pixels past the
/// last whole block take its chroma.
template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void fillBlocks(const std::uint8_t* v, const std::uint8_t* u,
                                              std::size_t blockColumns, std::size_t first,
                                              std::size_t count, BlockClamps& clamps) {
  const std::size_t blocks = (count + 3) / 4;
  const std::size_t firstBlock = first / 4;
  std::size_t b = 0;
#ifdef KORRIN_YVU9_WIDE
  if constexpr (kVectorBytes > 0) {
    // Only blocks whose samples all lie in this row of the planes.
    const std::size_t whole = std::min(blocks, blockColumns - std::min(blockColumns, firstBlock));
    for (; b + 8 <= whole; b += 8) {
      setEightBlocks(v + firstBlock + b, u + firstBlock + b, clamps, b);
    }
  }
#endif
  for (; b < blocks; ++b) {
    const std::size_t c = std::min(firstBlock + b, blockColumns - 1);
    setBlock(clamps, b, blockColumns == 0 ? blockColours(128, 128) : blockColours(v[c], u[c]));
  }
}

#ifdef KORRIN_YVU9_WIDE
/// Shuffle indices that spread the records of kBytes / 4 blocks over their pixels, as three
/// vectors: output byte t is colour t % 3 of block t / 12.
template <std::size_t kBytes>
constexpr std::array<std::array<std::uint8_t, kBytes>, 3> spreadIndices() {
  std::array<std::array<std::uint8_t, kBytes>, 3> indices{};
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t t = 0; t < kBytes; ++t) {
      const std::size_t byte = kBytes * k + t;
      indices[k][t] = static_cast<std::uint8_t>(4 * (byte / 12) + byte % 3);
    }
  }
  return indices;
}

/// The records of kBytes / 4 blocks spread over their kBytes pixels.
template <std::size_t kBytes>
[[gnu::always_inline]] inline void spreadStep(const std::uint8_t* in, std::uint8_t* out) {
  using Bytes = typename VectorTypes<kBytes>::Bytes;
  static constexpr auto kSpread = spreadIndices<kBytes>();
  Bytes records;
  loadVector(records, in);
  for (std::size_t k = 0; k < 3; ++k) {
    Bytes spread;
    loadVector(spread, kSpread[k].data());
    storeVector(out + kBytes * k, Bytes(__builtin_shuffle(records, spread)));
  }
}
#endif

/// Spreads each block's record over its four pixels: out[3p + k] = in[4 (p / 4) + k].
template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void spreadBlocks(const std::uint8_t* __restrict in,
                                                std::size_t pixels, std::uint8_t* __restrict out) {
  std::size_t p = 0;
#ifdef KORRIN_YVU9_WIDE
  if constexpr (kVectorBytes == 32) {
    for (; p + 32 <= pixels; p += 32) {
      spreadStep<32>(in + p, out + 3 * p);
    }
  }
  if constexpr (kVectorBytes > 0) {
    for (; p + 16 <= pixels; p += 16) {
      spreadStep<16>(in + p, out + 3 * p);
    }
  }
#endif
  for (; p < pixels; ++p) {
    for (std::size_t k = 0; k < 3; ++k) {
      out[3 * p + k] = in[4 * (p / 4) + k];
    }
  }
}

/// The clamps of every output byte of the `count` pixels from column `first` on.
template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void chunkClamps(const std::uint8_t* v, const std::uint8_t* u,
                                               std::size_t blockColumns, std::size_t first,
                                               std::size_t count, BlockClamps& __restrict blocks,
                                               PixelClamps& __restrict clamps) {
  fillBlocks<kVectorBytes>(v, u, blockColumns, first, count, blocks);
  spreadBlocks<kVectorBytes>(blocks.high.data(), count, clamps.high.data());
  spreadBlocks<kVectorBytes>(blocks.low.data(), count, clamps.low.data());
  spreadBlocks<kVectorBytes>(blocks.add.data(), count, clamps.add.data());
}

KORRIN_WIDE_KERNEL(fillChunkClamps,
                   (const std::uint8_t* v, const std::uint8_t* u, std::size_t blockColumns,
                    std::size_t first, std::size_t count, BlockClamps& __restrict blocks,
                    PixelClamps& __restrict clamps),
                   (v, u, blockColumns, first, count, blocks, clamps), chunkClamps)

#ifdef KORRIN_YVU9_WIDE

/// Shuffle indices that write each of kBytes bytes three times, as three vectors.
template <std::size_t kBytes>
constexpr std::array<std::array<std::uint8_t, kBytes>, 3> tripleIndices() {
  std::array<std::array<std::uint8_t, kBytes>, 3> indices{};
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t t = 0; t < kBytes; ++t) {
      indices[k][t] = static_cast<std::uint8_t>((kBytes * k + t) / 3);
    }
  }
  return indices;
}

/// kBytes pixels of one row from output byte `at` of the chunk on: each luma byte three times,
/// each copy clamped for its colour.
template <std::size_t kBytes>
[[gnu::always_inline]] inline void clampStep(const std::uint8_t* luma, const PixelClamps& clamps,
                                             std::size_t at, std::uint8_t* out) {
  using Bytes = typename VectorTypes<kBytes>::Bytes;
  static constexpr auto kTriple = tripleIndices<kBytes>();
  Bytes y;
  loadVector(y, luma);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t byte = at + kBytes * k;
    Bytes triple;
    Bytes high;
    Bytes low;
    Bytes add;
    loadVector(triple, kTriple[k].data());
    loadVector(high, clamps.high.data() + byte);
    loadVector(low, clamps.low.data() + byte);
    loadVector(add, clamps.add.data() + byte);
    const Bytes copy = __builtin_shuffle(y, triple);
    const Bytes below = copy < high ? copy : high;
    const Bytes clamped = (below > low ? below : low) + add;
    storeVector(out + kBytes * k, clamped);
  }
}
#endif

/// Converts `count` pixels of one row: each luma byte three times, each copy clamped for its
/// colour.
template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void clampRow(const std::uint8_t* __restrict luma, std::size_t count,
                                            const PixelClamps& __restrict clamps,
                                            std::uint8_t* __restrict out) {
  std::size_t j = 0;
#ifdef KORRIN_YVU9_WIDE
  if constexpr (kVectorBytes == 32) {
    for (; j + 32 <= count; j += 32) {
      clampStep<32>(luma + j, clamps, 3 * j, out + 3 * j);
    }
  }
  if constexpr (kVectorBytes > 0) {
    for (; j + 16 <= count; j += 16) {
      clampStep<16>(luma + j, clamps, 3 * j, out + 3 * j);
    }
  }
#endif
  for (; j < count; ++j) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = 3 * j + k;
      const std::uint8_t below = std::min(luma[j], clamps.high[at]);
      out[at] = static_cast<std::uint8_t>(std::max(below, clamps.low[at]) + clamps.add[at]);
    }
  }
}

KORRIN_WIDE_KERNEL(convertSpan,
                   (const std::uint8_t* __restrict luma, std::size_t count,
                    const PixelClamps& __restrict clamps, std::uint8_t* __restrict out),
                   (luma, count, clamps, out), clampRow)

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

  // The fourth byte of a block's record is never set.
  BlockClamps blocks{};
  PixelClamps clamps;
  for (std::size_t top = 0; top < height; top += 4) {
    // Rows below the last whole block row use its chroma.
    const std::size_t planeRow =
        blockRows > 0 ? std::min(top / 4, blockRows - 1) * blockColumns : 0;
    const std::size_t rows = std::min<std::size_t>(4, height - top);
    for (std::size_t first = 0; first < width; first += kChunk) {
      const std::size_t count = std::min(kChunk, width - first);
      fillChunkClamps(vPlane + planeRow, uPlane + planeRow, blockColumns, first, count, blocks,
                      clamps);
      for (std::size_t i = top; i < top + rows; ++i) {
        // The source's first row is the bitmap's last: each row goes straight to its mirrored
        // place, which gives the same picture as converting and then swapping rows in place.
        std::uint8_t* const outRow = destination.data() + 3 * width * (height - 1 - i);
        convertSpan(luma + i * width + first, count, clamps, outRow + 3 * first);
      }
    }
  }
  return outputSize;
}

} // namespace korrin::convert
