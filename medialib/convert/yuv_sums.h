#pragma once

// The arithmetic of the AVX2 and AVX-512 steps (convert/yuv_avx2.cpp, convert/yuv_avx512.cpp):
// each colour in 16-bit lanes, bit for bit as bt601() in convert/yuv.h, in few operations of
// short latency, as the steps are limited by how many operations wait for their inputs:
// - luma: the byte moved to the top of its lane and multiplied high by 149 x 128 is
//   floor(149 y / 2); plus kLumaOffset it is bt601Luma(y);
// - chroma: the bytes U and V xor 0x80 are U - 128 and V - 128 as signed bytes, and one
//   multiply-add of unsigned bytes by signed ones gives a colour's part from both (factor bytes
//   below, U's first); green's part is subtracted, as its factors are negative;
// - a saturating add and an arithmetic shift by 6: only blue can pass 32767, and any sum that
//   large is 255 after the clamp anyway, which the pack to bytes with unsigned saturation does.

#include <cstddef>
#include <cstdint>

#include "convert/yuv.h"

namespace korrin::convert::yuv_sums {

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

/// A colour's factors for U - 128 and V - 128 as the 16-bit word of two unsigned bytes.
constexpr std::uint16_t factorBytes(int u, int v) {
  return static_cast<std::uint16_t>(u | (v << 8));
}
constexpr std::uint16_t kBlueFactors = factorBytes(bt601Blue(129), 0);
constexpr std::uint16_t kGreenFactors = factorBytes(bt601Green(128, 128) - bt601Green(129, 128),
                                                    bt601Green(128, 128) - bt601Green(128, 129));
constexpr std::uint16_t kRedFactors = factorBytes(0, bt601Red(129));
constexpr bool partsMatch() {
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; v += 17) {
      const auto part = [u, v](std::uint16_t factors) {
        return (factors & 0xFF) * (u - 128) + (factors >> 8) * (v - 128);
      };
      if (part(kBlueFactors) != bt601Blue(u) || -part(kGreenFactors) != bt601Green(u, v) ||
          part(kRedFactors) != bt601Red(v)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(partsMatch());
// Every multiply-add fits without saturating, and only blue's sum can pass 32767.
static_assert(bt601Blue(0) >= -32768 && bt601Blue(255) <= 32767);
static_assert(bt601Luma(0) + bt601Blue(0) >= -32768 && ((32767 >> 6) > 255));
static_assert(bt601Luma(255) + bt601Green(0, 0) <= 32767);
static_assert(bt601Luma(0) + bt601Green(255, 255) >= -32768);
static_assert(bt601Luma(255) + bt601Red(255) <= 32767 && bt601Luma(0) + bt601Red(0) >= -32768);

/// Where the byte plane of a step keeps pixel n of its 16 pixels in a 16-byte lane: in row order
/// when the lanes hold pixels (YUYV), or the even pixels first when they hold the pairs that
/// share a chroma (NV12, whose two luma bytes of a pair are the two bytes of a lane).
constexpr std::size_t inRowOrder(std::size_t n) {
  return n;
}
constexpr std::size_t evenFirst(std::size_t n) {
  return (n % 2) * 8 + n / 2;
}

} // namespace korrin::convert::yuv_sums
