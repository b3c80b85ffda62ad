#include "convert/yuv_steps.h"

#ifdef KORRIN_YUV_STEPS
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <utility>

#include "convert/yuv_sums.h"

// 64 pixels a step, with the sums of convert/yuv_sums.h in the layout of the AVX2 step
// (convert/yuv_avx2.cpp), four 16-byte lanes a vector instead of two. Twice the pixels an
// operation halves the operations waiting for their inputs, and the byte permutes across the
// whole vector interleave the three planes with two operations an output vector: one takes blue
// and green from their planes, one puts red in under a mask.

namespace korrin::convert {
namespace {

#define KORRIN_AVX512_TARGET target("avx512f,avx512bw,avx512vbmi")
#define KORRIN_AVX512_STEP __attribute__((KORRIN_AVX512_TARGET, always_inline)) inline

using Bytes64 = std::array<std::uint8_t, 64>;

template <class Byte> constexpr Bytes64 bytesOf(Byte byte) {
  Bytes64 bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(byte(i));
  }
  return bytes;
}

KORRIN_AVX512_STEP __m512i vectorOf(const Bytes64& bytes) {
  return __builtin_bit_cast(__m512i, bytes);
}

/// Each colour of 32 pixels, or its chroma part, in 16-bit lanes.
struct Colours {
  __m512i blue, green, red;
};

KORRIN_AVX512_STEP __m512i partOf(std::uint16_t factors, __m512i chroma) {
  return _mm512_maddubs_epi16(_mm512_set1_epi16(static_cast<short>(factors)), chroma);
}

/// The chroma parts from the chroma bytes of each 16-bit lane, U in its low byte.
KORRIN_AVX512_STEP Colours chromaOf(__m512i chroma) {
  const __m512i flipped = _mm512_xor_si512(chroma, _mm512_set1_epi8(static_cast<char>(0x80)));
  return {partOf(yuv_sums::kBlueFactors, flipped), partOf(yuv_sums::kGreenFactors, flipped),
          partOf(yuv_sums::kRedFactors, flipped)};
}

/// The colours from the luma bytes at the top of 16-bit lanes and the chroma parts of the lanes.
KORRIN_AVX512_STEP Colours coloursOf(__m512i lumaHigh, const Colours& chroma) {
  const __m512i luma =
      _mm512_add_epi16(_mm512_mulhi_epu16(lumaHigh, _mm512_set1_epi16(yuv_sums::kLumaFactor)),
                       _mm512_set1_epi16(yuv_sums::kLumaOffset));
  return {_mm512_srai_epi16(_mm512_adds_epi16(luma, chroma.blue), 6),
          _mm512_srai_epi16(_mm512_subs_epi16(luma, chroma.green), 6),
          _mm512_srai_epi16(_mm512_adds_epi16(luma, chroma.red), 6)};
}

/// The permutes of the three output vectors of 64 pixels whose planes hold pixel n at byte
/// position(n): blue and green from the two planes, red from its own under a mask.
struct Interleave {
  std::array<Bytes64, 3> blueGreen, red;
  std::array<__mmask64, 3> redBytes;
};

constexpr Interleave interleaveOf(std::size_t (*position)(std::size_t)) {
  Interleave interleave{};
  for (std::size_t k = 0; k < 3; ++k) {
    interleave.blueGreen[k] = bytesOf([k, position](std::size_t j) {
      const std::size_t byte = 64 * k + j;
      return byte % 3 == 1 ? 64 + position(byte / 3) : position(byte / 3);
    });
    interleave.red[k] =
        bytesOf([k, position](std::size_t j) { return position((64 * k + j) / 3); });
    for (std::size_t j = 0; j < 64; ++j) {
      if ((64 * k + j) % 3 == 2) {
        interleave.redBytes[k] |= __mmask64{1} << j;
      }
    }
  }
  return interleave;
}

/// Where the planes packed from the colours of a and b keep pixel n of the 64 a step converts:
/// each 16-byte lane packs 8 pixels from the lane of a, then 8 from that of b. YUYV's a holds
/// pixels 0-31, 8 a lane in row order; NV12's lane holds 8 pairs, a their even pixels.
constexpr std::size_t yuyvPosition(std::size_t n) {
  return 16 * ((n % 32) / 8) + 8 * (n / 32) + n % 8;
}
constexpr std::size_t nv12Position(std::size_t n) {
  return 16 * (n / 16) + yuv_sums::evenFirst(n % 16);
}

/// Writes 64 pixels from the colours of a and b packed to bytes.
template <std::size_t (*position)(std::size_t)>
KORRIN_AVX512_STEP void store64(const Colours& a, const Colours& b, std::uint8_t* out) {
  static constexpr Interleave kInterleave = interleaveOf(position);
  const __m512i blue = _mm512_packus_epi16(a.blue, b.blue);
  const __m512i green = _mm512_packus_epi16(a.green, b.green);
  const __m512i red = _mm512_packus_epi16(a.red, b.red);
  for (std::size_t k = 0; k < 3; ++k) {
    const __m512i blueGreen =
        _mm512_permutex2var_epi8(blue, vectorOf(kInterleave.blueGreen[k]), green);
    _mm512_storeu_si512(out + 64 * k,
                        _mm512_mask_permutexvar_epi8(blueGreen, kInterleave.redBytes[k],
                                                     vectorOf(kInterleave.red[k]), red));
  }
}

constexpr std::size_t kStepPairs = 32;

/// Pairs p to p + 31 of a YUYV row.
KORRIN_AVX512_STEP void yuyvStep(const std::uint8_t* in, std::size_t p, std::uint8_t* out) {
  // Each pixel's lane takes U and V of its pair.
  static constexpr Bytes64 kChromaOfPixel =
      bytesOf([](std::size_t i) { return 4 * (i / 4) + 1 + 2 * (i % 2); });
  const __m512i a = _mm512_loadu_si512(in + 4 * p);
  const __m512i b = _mm512_loadu_si512(in + 4 * p + 64);
  store64<yuyvPosition>(coloursOf(_mm512_slli_epi16(a, 8),
                                  chromaOf(_mm512_shuffle_epi8(a, vectorOf(kChromaOfPixel)))),
                        coloursOf(_mm512_slli_epi16(b, 8),
                                  chromaOf(_mm512_shuffle_epi8(b, vectorOf(kChromaOfPixel)))),
                        out + 6 * p);
}

/// Pairs p to p + 31 of two NV12 rows.
KORRIN_AVX512_STEP void nv12Step(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                 const std::uint8_t* chroma, std::size_t p, std::uint8_t* out0,
                                 std::uint8_t* out1) {
  // Pair p in lane p: the even pixels' luma moved up, the odd ones' masked, one chroma for both.
  const __m512i oddLuma = _mm512_set1_epi16(static_cast<short>(0xFF00));
  const Colours uv = chromaOf(_mm512_loadu_si512(chroma + 2 * p));
  for (const auto& [luma, out] : {std::pair{luma0, out0}, std::pair{luma1, out1}}) {
    const __m512i y = _mm512_loadu_si512(luma + 2 * p);
    store64<nv12Position>(coloursOf(_mm512_slli_epi16(y, 8), uv),
                          coloursOf(_mm512_and_si512(y, oddLuma), uv), out + 6 * p);
  }
}

} // namespace

__attribute__((KORRIN_AVX512_TARGET)) std::size_t
yuyvRowAvx512(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out) {
  for (yuv_sums::RowSteps<kStepPairs> steps(pairs, out); steps.next();) {
    yuyvStep(in, steps.at(), out);
  }
  return yuv_sums::RowSteps<kStepPairs>::converted(pairs);
}

__attribute__((KORRIN_AVX512_TARGET)) std::size_t
nv12RowsAvx512(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
               std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
  // Rows of a width whose 24-bit row is a multiple of 64 bytes are aligned alike.
  for (yuv_sums::RowSteps<kStepPairs> steps(pairs, out0); steps.next();) {
    nv12Step(luma0, luma1, chroma, steps.at(), out0, out1);
  }
  return yuv_sums::RowSteps<kStepPairs>::converted(pairs);
}

} // namespace korrin::convert
#endif
