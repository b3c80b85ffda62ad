#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::convert {

/// Bytes of a YUYV frame: rows of (width + 1) / 2 pairs of four bytes (Y0 U Y1 V), so a row of an
/// odd width ends in a whole pair whose second luma is not shown.
constexpr std::size_t yuyvFrameSize(std::size_t width, std::size_t height) {
  return 4 * ((width + 1) / 2) * height;
}

/// Bytes of an NV12 frame: the width x height luma plane, then (height + 1) / 2 rows of
/// (width + 1) / 2 pairs U V, one pair per 2 x 2 block.
constexpr std::size_t nv12FrameSize(std::size_t width, std::size_t height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

/// One pixel of BT.601 limited range as korrin32.h writes the arithmetic out: blue, green, red.
/// Every sum fits a 16-bit lane (luma at 74.5 / 64, chroma at n / 64), which is what lets a wide
/// step compute eight or sixteen pixels at once and still give these bytes.
struct Bt601 {
  std::uint8_t blue, green, red;
};
constexpr std::uint8_t bt601Clamp(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
/// floor(74.5 x (y - 16)) + 32: the luma part of every colour, with the rounding of the shift.
constexpr int bt601Luma(int y) {
  return ((149 * (y - 16)) >> 1) + 32;
}
constexpr int bt601Blue(int u) {
  return 129 * (u - 128);
}
constexpr int bt601Green(int u, int v) {
  return -25 * (u - 128) - 52 * (v - 128);
}
constexpr int bt601Red(int v) {
  return 102 * (v - 128);
}
constexpr Bt601 bt601(int y, int u, int v) {
  const int l = bt601Luma(y);
  return {bt601Clamp((l + bt601Blue(u)) >> 6), bt601Clamp((l + bt601Green(u, v)) >> 6),
          bt601Clamp((l + bt601Red(v)) >> 6)};
}

/// The code that converts the rows: the widest this machine runs (Best), or one named, which
/// tests run one by one where the machine has them. Wide16 is the step of 16-byte vectors (SSSE3
/// on x86-64, NEON on Arm), Avx2 the step of 32 pixels with AVX2, Avx512 the step of 64 pixels
/// with AVX-512 (BW and VBMI), which leaves the rest of a row to the AVX2 step.
enum class YuvCode { Best, Plain, Wide16, Avx2, Avx512 };

/// Whether this machine (and this build) runs `code`; Best and Plain always.
bool yuvCodeRuns(YuvCode code);

/**
 * Converts a top-down YUYV (4:2:2) frame into a bottom-up 24-bit image (blue, green, red; rows of
 * 3 x width bytes): the first source row becomes the last output row. Both pixels of a pair take
 * its U and V.
 * @param source at least yuyvFrameSize(width, height) bytes.
 * @param destination at least 3 x width x height bytes.
 * @param code the row code, which must be one this machine runs.
 * @return bytes written, 3 x width x height; 0 (nothing written) when a size is 0 or a span is
 *         too small.
 */
std::size_t yuyvToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination, YuvCode code = YuvCode::Best);

/// Converts a top-down NV12 (4:2:0) frame into a bottom-up 24-bit image, like yuyvToBgr24; the
/// four pixels of a 2 x 2 block take its U and V. @param source at least nv12FrameSize() bytes.
std::size_t nv12ToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination, YuvCode code = YuvCode::Best);

} // namespace korrin::convert
