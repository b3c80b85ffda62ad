#include "convert/yuv_steps.h"

#ifdef KORRIN_YUV_STEPS
#include <immintrin.h>

#include <array>
#include <utility>

#include "convert/yuv_sums.h"

// 32 pixels a step, with the sums of convert/yuv_sums.h. YUYV keeps one pixel a 16-bit lane: a
// byte shuffle copies each pair's U and V to both of its pixels before the multiply-add. NV12
// keeps one pair a lane, the two rows' even and odd pixels apart, so its chroma needs no copy
// and is multiplied once for two rows. The three byte planes of 32 pixels, each with its 16
// pixels in a 16-byte lane, become the 96 interleaved bytes with one shuffle a plane and two
// blends an output vector: byte j of output vector k comes from plane (16k + j) mod 3, and each
// plane's shuffle puts there the pixel that byte wants.

namespace korrin::convert {
namespace {

#define KORRIN_AVX2_STEP __attribute__((target("avx2"), always_inline)) inline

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

/// Each colour of 16 pixels, or its chroma part, in 16-bit lanes.
struct Colours {
  __m256i blue, green, red;
};

KORRIN_AVX2_STEP __m256i partOf(std::uint16_t factors, __m256i chroma) {
  return _mm256_maddubs_epi16(_mm256_set1_epi16(static_cast<short>(factors)), chroma);
}

/// The chroma parts from the chroma bytes xor 0x80 of each 16-bit lane, U in its low byte.
KORRIN_AVX2_STEP Colours chromaOf(__m256i chroma) {
  return {partOf(yuv_sums::kBlueFactors, chroma), partOf(yuv_sums::kGreenFactors, chroma),
          partOf(yuv_sums::kRedFactors, chroma)};
}

/// The colours from the luma bytes at the top of 16-bit lanes and the chroma parts of the lanes.
KORRIN_AVX2_STEP Colours coloursOf(__m256i lumaHigh, const Colours& chroma) {
  const __m256i luma =
      _mm256_add_epi16(_mm256_mulhi_epu16(lumaHigh, _mm256_set1_epi16(yuv_sums::kLumaFactor)),
                       _mm256_set1_epi16(yuv_sums::kLumaOffset));
  return {_mm256_srai_epi16(_mm256_adds_epi16(luma, chroma.blue), 6),
          _mm256_srai_epi16(_mm256_subs_epi16(luma, chroma.green), 6),
          _mm256_srai_epi16(_mm256_adds_epi16(luma, chroma.red), 6)};
}

KORRIN_AVX2_STEP __m256i flipped(__m256i chroma) {
  return _mm256_xor_si256(chroma, _mm256_set1_epi8(static_cast<char>(0x80)));
}

/// Blue where neither mask has a byte, green under the first, red under the second.
KORRIN_AVX2_STEP __m256i blend3(__m256i blue, __m256i green, __m256i red,
                                const std::array<Lanes, 2>& masks) {
  return _mm256_blendv_epi8(_mm256_blendv_epi8(blue, green, vectorOf(masks[0])), red,
                            vectorOf(masks[1]));
}

/// Writes 32 pixels from the colours of a and b packed to bytes: each plane holds pixels 0-15 in
/// its low 16-byte lane and 16-31 in the high one, pixel n of a lane at byte position(n).
template <std::size_t (*position)(std::size_t)>
KORRIN_AVX2_STEP void store32(const Colours& a, const Colours& b, std::uint8_t* out) {
  const __m256i blue = _mm256_packus_epi16(a.blue, b.blue);
  const __m256i green = _mm256_packus_epi16(a.green, b.green);
  const __m256i red = _mm256_packus_epi16(a.red, b.red);
  // Byte j of output vector k is colour (16k + j) mod 3 of pixel (16k + j) / 3; for a given j
  // and colour c that is output vector k = (c - j) mod 3 (as 16 is 1 mod 3).
  static constexpr auto kPlaceInPlane = [](std::size_t c) {
    return lanesOf([c](std::size_t j) { return position((16 * ((3 + c - j % 3) % 3) + j) / 3); });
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

/// The colours of 16 YUYV pixels, 8 a 16-byte lane, one a 16-bit lane.
KORRIN_AVX2_STEP Colours yuyvColours(__m256i yuyv) {
  // Each pixel's lane takes U and V of its pair.
  static constexpr Lanes kChromaOfPixel =
      lanesOf([](std::size_t i) { return 4 * (i / 4) + 1 + 2 * (i % 2); });
  return coloursOf(_mm256_slli_epi16(yuyv, 8),
                   chromaOf(flipped(_mm256_shuffle_epi8(yuyv, vectorOf(kChromaOfPixel)))));
}

constexpr std::size_t kStepPairs = 16;

/// Pairs p to p + 15 of a YUYV row.
KORRIN_AVX2_STEP void yuyvStep(const std::uint8_t* in, std::size_t p, std::uint8_t* out) {
  const std::uint8_t* at = in + 4 * p;
  // Pixels 0-7 and 16-23 in a, 8-15 and 24-31 in b: each 16-byte lane packs to 16 in a row.
  store32<yuv_sums::inRowOrder>(yuyvColours(load16x2(at, at + 32)),
                                yuyvColours(load16x2(at + 16, at + 48)), out + 6 * p);
}

/// Pairs p to p + 15 of two NV12 rows.
KORRIN_AVX2_STEP void nv12Step(const std::uint8_t* luma0, const std::uint8_t* luma1,
                               const std::uint8_t* chroma, std::size_t p, std::uint8_t* out0,
                               std::uint8_t* out1) {
  // Pair p in lane p: the even pixels' luma moved up, the odd ones' masked, one chroma for both.
  const __m256i oddLuma = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const Colours uv =
      chromaOf(flipped(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(chroma + 2 * p))));
  for (const auto& [luma, out] : {std::pair{luma0, out0}, std::pair{luma1, out1}}) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 2 * p));
    store32<yuv_sums::evenFirst>(coloursOf(_mm256_slli_epi16(y, 8), uv),
                                 coloursOf(_mm256_and_si256(y, oddLuma), uv), out + 6 * p);
  }
}

} // namespace

__attribute__((target("avx2"))) std::size_t yuyvRowAvx2(const std::uint8_t* in, std::size_t pairs,
                                                        std::uint8_t* out) {
  for (yuv_sums::RowSteps<kStepPairs> steps(pairs, out); steps.next();) {
    yuyvStep(in, steps.at(), out);
  }
  return yuv_sums::RowSteps<kStepPairs>::converted(pairs);
}

__attribute__((target("avx2"))) std::size_t
nv12RowsAvx2(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
             std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
  // Rows of a width whose 24-bit row is a multiple of 32 bytes are aligned alike.
  for (yuv_sums::RowSteps<kStepPairs> steps(pairs, out0); steps.next();) {
    nv12Step(luma0, luma1, chroma, steps.at(), out0, out1);
  }
  return yuv_sums::RowSteps<kStepPairs>::converted(pairs);
}

} // namespace korrin::convert
#endif
