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

/**
 * Where the steps of kStepPairs pairs (16 or 32, three stores of 2 x kStepPairs bytes) go in a
 * row: none in a row shorter than one step; else the first at the row's start, the next ones from
 * the first pair whose output starts on a store's boundary, as a store across two cache lines
 * costs the most and buffers from malloc start 16 bytes into a line (right after the first step
 * when there is none, at an odd address), and a last one that ends with the row. Steps that
 * overlap write the same bytes again, so no pair is left to narrower code.
 */
template <std::size_t kStepPairs> class RowSteps {
public:
  RowSteps(std::size_t pairs, const std::uint8_t* out)
      : fits_(pairs >= kStepPairs), last_(fits_ ? pairs - kStepPairs : 0),
        next_(firstAligned(out)) {}

  /// The pairs the steps convert: all of them, or none in a row shorter than one step.
  static std::size_t converted(std::size_t pairs) { return pairs < kStepPairs ? 0 : pairs; }

  /// Moves to the next step, the first at the first call: false when there is none.
  [[nodiscard]] bool next() {
    if (first_) {
      first_ = false;
      return fits_;
    }
    if (at_ == last_) {
      return false;
    }
    at_ = next_ < last_ ? next_ : last_;
    next_ += kStepPairs;
    return true;
  }

  /// The pair at which the current step begins.
  [[nodiscard]] std::size_t at() const { return at_; }

private:
  /// 6p = -out (mod 2 kStepPairs) is 3p = -out / 2 (mod kStepPairs), and 11 is the inverse of 3
  /// modulo 16 and 32.
  static std::size_t firstAligned(const std::uint8_t* out) {
    static_assert(kStepPairs == 16 || kStepPairs == 32);
    const auto offset =
        static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(out) % (2 * kStepPairs));
    const std::size_t first = offset % 2 == 0 ? ((kStepPairs - offset / 2) * 11) % kStepPairs : 0;
    return first == 0 ? kStepPairs : first;
  }

  bool fits_;
  std::size_t last_;
  std::size_t next_;
  bool first_ = true;
  std::size_t at_ = 0;
};

} // namespace korrin::convert::yuv_sums
