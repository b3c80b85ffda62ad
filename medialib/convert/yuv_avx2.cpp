#include "convert/yuv_avx2.h"

#ifdef KORRIN_YUV_AVX2
#include <immintrin.h>

#include <array>
#include <utility>

#include "convert/yuv.h"

// 32 pixels a step, each colour in 16-bit lanes as korrin32.h writes it out, in this order:
// - luma: the byte moved to the top of its lane and multiplied high by 149 x 128 gives
//   floor(149 y / 2), the luma part but for a constant, which the chroma parts carry;
// - chroma: U and V times their factors plus the constants, once a pair, then copied to both
//   pixels of the pair with a byte shuffle (NV12's two rows share them);
// - a saturating add and an arithmetic shift by 6: only blue can pass 32767, and any sum that
//   large is 255 after the clamp anyway, which the pack to bytes with unsigned saturation does;
// - the three byte planes of 32 pixels, each in row order within its 16-byte lanes, become the
//   96 interleaved bytes with one shuffle a plane and two blends an output vector: byte j of
//   output vector k comes from plane (16k + j) mod 3, and each plane's shuffle puts there the
//   pixel that byte wants.

namespace korrin::convert {
namespace {

#define KORRIN_AVX2_STEP __attribute__((target("avx2"), always_inline)) inline

constexpr int kLumaFactor = 149 * 128;
/// bt601Luma(y) is floor(149 y / 2) plus this.
constexpr int kLumaOffset = bt601Luma(0);
constexpr bool lumaSplits() {
  for (int y = 0; y < 256; ++y) {
    if (bt601Luma(y) != ((y * kLumaFactor * 256) >> 16) + kLumaOffset) {
      return false;
    }
  }
  return true;
}
static_assert(lumaSplits());

constexpr int kBlueFactor = bt601Blue(1) - bt601Blue(0);
constexpr int kRedFactor = bt601Red(1) - bt601Red(0);
constexpr int kGreenUFactor = bt601Green(1, 0) - bt601Green(0, 0);
constexpr int kGreenVFactor = bt601Green(0, 1) - bt601Green(0, 0);
static_assert(bt601Luma(255) + bt601Red(255) <= 32767 && bt601Luma(0) + bt601Red(0) >= -32768);
static_assert(bt601Luma(255) + bt601Green(0, 0) <= 32767);
static_assert(bt601Luma(0) + bt601Green(255, 255) >= -32768);
static_assert(bt601Luma(0) + bt601Blue(0) >= -32768 && ((32767 >> 6) > 255));

using Lanes = std::array<std::uint8_t, 32>;

/// The bytes of a constant vector, byte(i) in byte i of each 16-byte lane; an array, as no 32-byte
/// vector comes back from a function built without AVX.
template <class Byte> constexpr Lanes lanesOf(Byte byte) {
  Lanes lanes{};
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i] = static_cast<std::uint8_t>(byte(i % 16));
  }
  return lanes;
}

KORRIN_AVX2_STEP __m256i vectorOf(const Lanes& lanes) {
  return __builtin_bit_cast(__m256i, lanes);
}

/// The chroma parts of each colour for 8 pixels a lane, with the luma constant in them.
struct Chroma {
  __m256i blue, green, red;
};

/// From U and V in 16-bit lanes (U of pair p in lane 2p, V in lane 2p + 1).
KORRIN_AVX2_STEP Chroma chromaOf(__m256i uv) {
  const __m256i blueRed =
      _mm256_add_epi16(_mm256_mullo_epi16(uv, _mm256_set1_epi32((kRedFactor << 16) | kBlueFactor)),
                       _mm256_set1_epi32(static_cast<int>(
                           (static_cast<std::uint32_t>(bt601Red(0) + kLumaOffset) << 16) |
                           static_cast<std::uint16_t>(bt601Blue(0) + kLumaOffset))));
  const __m256i green = _mm256_madd_epi16(
      uv, _mm256_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(kGreenVFactor) << 16) |
                                             static_cast<std::uint16_t>(kGreenUFactor))));
  // Lane 2p and 2p + 1 both take the word of lane 2p (blue, green) or 2p + 1 (red).
  static constexpr Lanes kFirstWord = lanesOf([](std::size_t i) { return 4 * (i / 4) + i % 2; });
  static constexpr Lanes kSecondWord =
      lanesOf([](std::size_t i) { return 4 * (i / 4) + 2 + i % 2; });
  return {_mm256_shuffle_epi8(blueRed, vectorOf(kFirstWord)),
          _mm256_add_epi16(_mm256_shuffle_epi8(green, vectorOf(kFirstWord)),
                           _mm256_set1_epi16(static_cast<short>(bt601Green(0, 0) + kLumaOffset))),
          _mm256_shuffle_epi8(blueRed, vectorOf(kSecondWord))};
}

/// One colour of 16 pixels: the luma part plus the chroma part, shifted, still in 16-bit lanes.
KORRIN_AVX2_STEP __m256i colour(__m256i luma, __m256i chroma) {
  return _mm256_srai_epi16(_mm256_adds_epi16(luma, chroma), 6);
}

/// floor(149 y / 2) for luma bytes in the top of 16-bit lanes.
KORRIN_AVX2_STEP __m256i lumaOf(__m256i lumaHigh) {
  return _mm256_mulhi_epu16(lumaHigh, _mm256_set1_epi16(static_cast<short>(kLumaFactor)));
}

/// Blue where neither mask has a byte, green under the first, red under the second.
KORRIN_AVX2_STEP __m256i blend3(__m256i blue, __m256i green, __m256i red,
                                const std::array<Lanes, 2>& masks) {
  return _mm256_blendv_epi8(_mm256_blendv_epi8(blue, green, vectorOf(masks[0])), red,
                            vectorOf(masks[1]));
}

/// Writes 32 pixels: lumaA and chromaA hold pixels 0-7 and 16-23 (one per 16-bit lane, in
/// its 16-byte lanes), lumaB and chromaB pixels 8-15 and 24-31.
KORRIN_AVX2_STEP void store32(__m256i lumaA, const Chroma& chromaA, __m256i lumaB,
                              const Chroma& chromaB, std::uint8_t* out) {
  // Each a plane of 32 pixels, 0-15 in the low 16-byte lane and 16-31 in the high one.
  const __m256i blue =
      _mm256_packus_epi16(colour(lumaA, chromaA.blue), colour(lumaB, chromaB.blue));
  const __m256i green =
      _mm256_packus_epi16(colour(lumaA, chromaA.green), colour(lumaB, chromaB.green));
  const __m256i red = _mm256_packus_epi16(colour(lumaA, chromaA.red), colour(lumaB, chromaB.red));
  // Byte j of output vector k is colour (16k + j) mod 3 of pixel (16k + j) / 3; for a given j
  // and colour c that is output vector k = (c - j) mod 3 (as 16 is 1 mod 3).
  static constexpr auto kPlaceInPlane = [](std::size_t c) {
    return lanesOf([c](std::size_t j) { return (16 * ((3 + c - j % 3) % 3) + j) / 3; });
  };
  static constexpr Lanes kPlaceBlue = kPlaceInPlane(0);
  static constexpr Lanes kPlaceGreen = kPlaceInPlane(1);
  static constexpr Lanes kPlaceRed = kPlaceInPlane(2);
  const __m256i placedBlue = _mm256_shuffle_epi8(blue, vectorOf(kPlaceBlue));
  const __m256i placedGreen = _mm256_shuffle_epi8(green, vectorOf(kPlaceGreen));
  const __m256i placedRed = _mm256_shuffle_epi8(red, vectorOf(kPlaceRed));
  // The bytes of output vector k that are of colour c, as blend masks.
  static constexpr auto kColourOfByte = [](std::size_t k, std::size_t c) {
    return lanesOf([k, c](std::size_t j) { return (16 * k + j) % 3 == c ? 0x80 : 0; });
  };
  static constexpr std::array<std::array<Lanes, 2>, 3> kMasks{
      {{kColourOfByte(0, 1), kColourOfByte(0, 2)},
       {kColourOfByte(1, 1), kColourOfByte(1, 2)},
       {kColourOfByte(2, 1), kColourOfByte(2, 2)}}};
  const __m256i first = blend3(placedBlue, placedGreen, placedRed, kMasks[0]);
  const __m256i second = blend3(placedBlue, placedGreen, placedRed, kMasks[1]);
  const __m256i third = blend3(placedBlue, placedGreen, placedRed, kMasks[2]);
  // The low 16-byte lanes are bytes 0-47 of the output, the high ones bytes 48-95.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute2x128_si256(first, second, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      _mm256_permute2x128_si256(third, first, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                      _mm256_permute2x128_si256(second, third, 0x31));
}

KORRIN_AVX2_STEP __m256i load16x2(const std::uint8_t* low, const std::uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

constexpr std::size_t kStepPairs = 16;

} // namespace

__attribute__((target("avx2"))) std::size_t yuyvRowAvx2(const std::uint8_t* in, std::size_t pairs,
                                                        std::uint8_t* out) {
  std::size_t p = 0;
  for (; p + kStepPairs <= pairs; p += kStepPairs) {
    const std::uint8_t* at = in + 4 * p;
    // Pixels 0-7 and 16-23 in a, 8-15 and 24-31 in b: each 16-byte lane packs to 16 in a row.
    const __m256i a = load16x2(at, at + 32);
    const __m256i b = load16x2(at + 16, at + 48);
    store32(lumaOf(_mm256_slli_epi16(a, 8)), chromaOf(_mm256_srli_epi16(a, 8)),
            lumaOf(_mm256_slli_epi16(b, 8)), chromaOf(_mm256_srli_epi16(b, 8)), out + 6 * p);
  }
  return p;
}

__attribute__((target("avx2"))) std::size_t
nv12RowsAvx2(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
             std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
  const __m256i zero = _mm256_setzero_si256();
  std::size_t p = 0;
  for (; p + kStepPairs <= pairs; p += kStepPairs) {
    // Pairs 0-3 and 8-11 in a, 4-7 and 12-15 in b, as the luma's unpacking has them.
    const __m256i uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chroma + 2 * p));
    const Chroma a = chromaOf(_mm256_unpacklo_epi8(uv, zero));
    const Chroma b = chromaOf(_mm256_unpackhi_epi8(uv, zero));
    for (const auto& [luma, out] : {std::pair{luma0, out0}, std::pair{luma1, out1}}) {
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 2 * p));
      store32(lumaOf(_mm256_unpacklo_epi8(zero, y)), a, lumaOf(_mm256_unpackhi_epi8(zero, y)), b,
              out + 6 * p);
    }
  }
  return p;
}

} // namespace korrin::convert
#endif
