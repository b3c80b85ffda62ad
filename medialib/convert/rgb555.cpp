#include "convert/rgb555.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "convert/byte_vectors.h"

namespace korrin::convert {
namespace {

#if defined(KORRIN_BYTE_VECTORS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KORRIN_RGB555_WIDE 1

// 16 pixels are 48 output bytes, three lanes of 16. Each lane is computed from the 8 words that
// start at its first pixel: blue and green as the two bytes of one word, red as the low byte of
// another, and one two-source shuffle picks the lane's 16 bytes from them.
constexpr std::array<std::size_t, 3> kLaneFirstPixel = {0, 5, 8};
constexpr std::size_t kPeriodPixels = 16;

/// Shuffle indices of lane `lane` (0..2) when it is the `half`-th 16 bytes of a vector of
/// `vectorBytes`: below vectorBytes the blue-green word bytes, from there on the red ones.
constexpr std::array<std::uint8_t, 16> laneIndices(std::size_t lane, std::size_t half,
                                                   std::size_t vectorBytes) {
  std::array<std::uint8_t, 16> indices{};
  for (std::size_t t = 0; t < 16; ++t) {
    const std::size_t byte = 16 * lane + t;
    const std::size_t word = byte / 3 - kLaneFirstPixel[lane];
    const std::size_t colour = byte % 3;
    const std::size_t index = colour == 2 ? vectorBytes + 2 * word : 2 * word + colour;
    indices[t] = static_cast<std::uint8_t>(16 * half + index);
  }
  return indices;
}

template <std::size_t kBytes> struct Rgb555Step {
  using Bytes = typename VectorTypes<kBytes>::Bytes;
  using Words = typename VectorTypes<kBytes>::Words;
  static constexpr std::size_t kHalves = kBytes / 16;
  // A step is kHalves periods: 3 x kHalves lanes in three vectors.
  static constexpr std::size_t kPixels = kPeriodPixels * kHalves;

  static constexpr std::array<std::array<std::uint8_t, kBytes>, 3> masks() {
    std::array<std::array<std::uint8_t, kBytes>, 3> all{};
    for (std::size_t v = 0; v < 3; ++v) {
      for (std::size_t h = 0; h < kHalves; ++h) {
        const auto lane = laneIndices((kHalves * v + h) % 3, h, kBytes);
        std::copy(lane.begin(), lane.end(), all[v].begin() + 16 * h);
      }
    }
    return all;
  }

  /// First pixel, within the step, of the window of the `half`-th lane of vector v.
  static constexpr std::size_t windowPixel(std::size_t v, std::size_t half) {
    const std::size_t n = kHalves * v + half;
    return kPeriodPixels * (n / 3) + kLaneFirstPixel[n % 3];
  }

  [[gnu::always_inline]] static void loadWindows(Bytes& windows, const std::uint8_t* in,
                                                 std::size_t v) {
    if constexpr (kHalves == 1) {
      windows = load16(in + 2 * windowPixel(v, 0));
    } else {
      join(windows, load16(in + 2 * windowPixel(v, 0)), load16(in + 2 * windowPixel(v, 1)));
    }
  }

  [[gnu::always_inline]] static void convert(const std::uint8_t* in, std::uint8_t* out) {
    static constexpr auto kMasks = masks();
    for (std::size_t v = 0; v < 3; ++v) {
      Bytes windows;
      loadWindows(windows, in, v);
      const Words words = __builtin_bit_cast(Words, windows);
      const Words blueGreen = ((words << 3) & 0x00F8) | ((words << 6) & 0xF800);
      const Words red = (words >> 7) & 0x00F8;
      Bytes mask;
      std::memcpy(&mask, kMasks[v].data(), kBytes);
      const Bytes lanes = __builtin_shuffle(__builtin_bit_cast(Bytes, blueGreen),
                                            __builtin_bit_cast(Bytes, red), mask);
      std::memcpy(out + kBytes * v, &lanes, kBytes);
    }
  }
};
#endif

template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void convertPixels(const std::uint8_t* __restrict in,
                                                 std::size_t pixels, std::uint8_t* __restrict out) {
  std::size_t i = 0;
#ifdef KORRIN_RGB555_WIDE
  if constexpr (kVectorBytes > 0) {
    using Step = Rgb555Step<kVectorBytes>;
    for (; i + Step::kPixels <= pixels; i += Step::kPixels) {
      Step::convert(in + 2 * i, out + 3 * i);
    }
  }
#endif
  for (; i < pixels; ++i) {
    const unsigned word = in[2 * i] | (unsigned{in[2 * i + 1]} << 8);
    out[3 * i] = static_cast<std::uint8_t>(word << 3);
    out[3 * i + 1] = static_cast<std::uint8_t>((word >> 2) & 0xF8);
    out[3 * i + 2] = static_cast<std::uint8_t>((word >> 7) & 0xF8);
  }
}

KORRIN_WIDE_KERNEL(convertGroups,
                   (const std::uint8_t* __restrict in, std::size_t pixels,
                    std::uint8_t* __restrict out),
                   (in, pixels, out), convertPixels)

} // namespace

std::size_t rgb555ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = rgb555OutputSize(source.size());
  if (destination.size() < outputSize) {
    return 0;
  }
  convertGroups(source.data(), outputSize / 3, destination.data());
  return outputSize;
}

} // namespace korrin::convert
