/*
 * Turns a bottom-up image into a top-down planar frame, and a planar frame into a residual and
 * back. The encoder smooths, converts, predicts and then reconstructs; the decoder fills in what
 * the stream lacked and reconstructs. Both run the same reconstruct on the same residual, which
 * keeps equal references equal. Luma travels as differences of shifted-down levels, chroma as
 * plain samples, where 0 in an inter frame means no change.
 */
#include "codec/video_stages.h"

#include <algorithm>
#include <array>

namespace korrin::codec {
namespace {

constexpr std::uint8_t kNeutral = 128;
constexpr std::uint8_t kUnchangedChroma = 0;
// Chroma changes below this mask are noise an inter frame does not send.
constexpr std::uint8_t kChromaSignificantBits = 0xFC;
constexpr std::size_t kBlock = 4;
constexpr std::size_t kChromaSampleOffset = 1; // row and column of the sample pixel in its block

struct LumaWeights {
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
};

constexpr std::array<LumaWeights, 256> buildLumaWeights() {
  std::array<LumaWeights, 256> weights{};
  for (unsigned v = 0; v < weights.size(); ++v) {
    weights[v] = {static_cast<std::uint16_t>(30 * v), static_cast<std::uint16_t>(60 * v),
                  static_cast<std::uint16_t>(10 * v)};
  }
  return weights;
}
constexpr std::array<LumaWeights, 256> kLumaWeights = buildLumaWeights();

std::uint8_t weightedLuma(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>(
      (kLumaWeights[red].red + kLumaWeights[green].green + kLumaWeights[blue].blue) / 100);
}

// (component - luma) / 2 truncated towards zero, around 128: always 1..255.
std::uint8_t chromaSample(std::uint8_t component, std::uint8_t lumaValue) {
  return static_cast<std::uint8_t>((component - lumaValue) / 2 + kNeutral);
}

// Modulo 256, so -1 becomes 255. Levels lie in 0..127 because the shift is at least 1, which keeps
// the luma residuals of predict within 1..255; a damaged stream can still make reconstruct wrap.
std::uint8_t wrap(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// Row `row` of a top-down frame is row height - 1 - row of the bottom-up image.
std::span<const std::uint8_t> flippedRow(std::span<const std::uint8_t> image, FrameSize size,
                                         std::size_t row, std::size_t bytesPerPixel) {
  const std::size_t rowBytes = size.width * bytesPerPixel;
  return image.subspan((size.height - 1 - row) * rowBytes, rowBytes);
}

// The luma plane and the two chroma planes (V then U, taken together) of a planar frame.
template <typename Byte> struct Planes {
  std::span<Byte> luma;
  std::span<Byte> chroma;
};

template <typename Byte> Planes<Byte> planesOf(std::span<Byte> frame, FrameSize size) {
  return {frame.first(size.lumaBytes()),
          frame.subspan(size.lumaBytes(), size.planarBytes() - size.lumaBytes())};
}

std::size_t chromaPlaneBytes(FrameSize size) {
  return (size.width / kBlock) * (size.height / kBlock);
}

} // namespace

// Works in place, each component from its own kind one pixel away. The first and last pixel of a
// row stay as they are. The largest sum is 255 - 63 + 31 + 31 = 254, so the cast loses nothing.
void smoothRows(std::span<std::uint8_t> image, FrameSize size, std::size_t bytesPerPixel) {
  const std::size_t rowBytes = size.width * bytesPerPixel;
  for (std::size_t row = 0; row < size.height; ++row) {
    const auto pixels = image.subspan(row * rowBytes, rowBytes);
    for (std::size_t i = bytesPerPixel; i + bytesPerPixel < rowBytes; ++i) {
      const std::uint8_t x = pixels[i];
      pixels[i] = static_cast<std::uint8_t>(x - x / 4 + pixels[i - bytesPerPixel] / 8 +
                                            pixels[i + bytesPerPixel] / 8);
    }
  }
}

void colourToPlanar(std::span<const std::uint8_t> image, FrameSize size,
                    std::span<std::uint8_t> planar) {
  const std::size_t chromaBytes = chromaPlaneBytes(size);
  const auto lumaPlane = planar.first(size.lumaBytes());
  const auto vPlane = planar.subspan(size.lumaBytes(), chromaBytes);
  const auto uPlane = planar.subspan(size.lumaBytes() + chromaBytes, chromaBytes);
  for (std::size_t row = 0; row < size.height; ++row) {
    const auto pixels = flippedRow(image, size, row, 3);
    for (std::size_t column = 0; column < size.width; ++column) {
      const std::uint8_t blue = pixels[3 * column];
      const std::uint8_t green = pixels[3 * column + 1];
      const std::uint8_t red = pixels[3 * column + 2];
      const std::uint8_t y = weightedLuma(red, green, blue);
      lumaPlane[row * size.width + column] = y;
      // One pixel speaks for the whole block, without averaging. At width 80, row 5 and column 9
      // fall in block 1 x 20 + 2 = 22.
      if (row % kBlock == kChromaSampleOffset && column % kBlock == kChromaSampleOffset) {
        const std::size_t block = (row / kBlock) * (size.width / kBlock) + column / kBlock;
        vPlane[block] = chromaSample(red, y);
        uPlane[block] = chromaSample(blue, y);
      }
    }
  }
}

void greyToPlanar(std::span<const std::uint8_t> image, FrameSize size,
                  std::span<std::uint8_t> planar) {
  for (std::size_t row = 0; row < size.height; ++row) {
    std::ranges::copy(flippedRow(image, size, row, 1),
                      planar.begin() + static_cast<std::ptrdiff_t>(row * size.width));
  }
  std::ranges::fill(planar.subspan(size.lumaBytes(), 2 * chromaPlaneBytes(size)), kNeutral);
}

void predict(std::span<const std::uint8_t> planar, std::span<const std::uint8_t> reference,
             FrameSize size, VideoFlags flags, std::span<std::uint8_t> residual) {
  const unsigned shift = flags.shift();
  const auto [luma, chroma] = planesOf(planar, size);
  const auto [lumaResidual, chromaResidual] = planesOf(residual, size);
  if (flags.intra) {
    // The running level starts at 0 and carries on across row ends. With shift 1, luma 200 and 206
    // become levels 100 and 103 and residuals 228 and 131.
    int previous = 0;
    for (std::size_t i = 0; i < luma.size(); ++i) {
      const int value = luma[i] >> shift;
      lumaResidual[i] = wrap(value - previous + kNeutral);
      previous = value;
    }
    std::ranges::copy(chroma, chromaResidual.begin());
    return;
  }
  const auto [lumaReference, chromaReference] = planesOf(reference, size);
  for (std::size_t i = 0; i < luma.size(); ++i) {
    // The reference is shifted by this frame's quality, as in reconstruct, so the quality may
    // change between frames without the two sides parting.
    lumaResidual[i] = wrap((luma[i] >> shift) - (lumaReference[i] >> shift) + kNeutral);
  }
  for (std::size_t i = 0; i < chroma.size(); ++i) {
    // Compares the top six bits, not the distance: 100 and 103 count as the same, 103 and 104 as
    // changed.
    const bool changed = ((chroma[i] ^ chromaReference[i]) & kChromaSignificantBits) != 0;
    chromaResidual[i] = changed ? chroma[i] : kUnchangedChroma;
  }
}

// Rewrites the reference in place. An intra frame reads nothing of the old content, so it also
// brings references that have parted back together.
void reconstruct(std::span<const std::uint8_t> residual, std::span<std::uint8_t> reference,
                 FrameSize size, VideoFlags flags) {
  const unsigned shift = flags.shift();
  const auto [lumaResidual, chromaResidual] = planesOf(residual, size);
  const auto [luma, chroma] = planesOf(reference, size);
  if (flags.intra) {
    std::uint8_t level = 0;
    for (std::size_t i = 0; i < luma.size(); ++i) {
      // Undoes the running difference: at shift 1, residual 228 gives level 100 and then 131 gives
      // 103, stored as 200 and 206. The bits shifted out come back as 0.
      level = wrap(level + lumaResidual[i] - kNeutral);
      luma[i] = wrap(level << shift);
    }
    std::ranges::copy(chromaResidual, chroma.begin());
    return;
  }
  for (std::size_t i = 0; i < luma.size(); ++i) {
    luma[i] = wrap(wrap(lumaResidual[i] - kNeutral + (luma[i] >> shift)) << shift);
  }
  for (std::size_t i = 0; i < chroma.size(); ++i) {
    if (chromaResidual[i] != kUnchangedChroma) {
      chroma[i] = chromaResidual[i];
    }
  }
}

// Gives undelivered bytes a meaning reconstruct can use: missing luma repeats the level before it
// (intra) or keeps the reference (inter), and missing chroma turns grey (intra) or stays as it was
// (inter).
void fillMissingResidual(std::span<std::uint8_t> residual, std::size_t delivered, FrameSize size,
                         VideoFlags flags) {
  const auto missing =
      residual.first(size.planarBytes()).subspan(std::min(delivered, size.planarBytes()));
  // At 80 x 60, with 4,800 luma bytes of 5,400, a delivery of 4,700 leaves 100 luma and 600 chroma
  // bytes to fill; one of 5,000 leaves 0 and 400.
  const std::size_t missingLuma = size.lumaBytes() - std::min(delivered, size.lumaBytes());
  std::ranges::fill(missing.first(missingLuma), kNeutral);
  std::ranges::fill(missing.subspan(missingLuma), flags.intra ? kNeutral : kUnchangedChroma);
}

} // namespace korrin::codec
