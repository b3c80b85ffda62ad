#include "convert/yuv.h"

#include "convert/vector_clones.h"

// One row at a time, in pairs of pixels that share their chroma, compiled for AVX2, SSSE3 and the
// baseline (the loader picks the best the machine has), elsewhere once for the target. GCC does not
// vectorise these loops (a pair is six interleaved output bytes); the arithmetic is chosen so
// that a wide step of 16-bit lanes can give the same bytes.

namespace korrin::convert {
namespace {

/// Writes the pair of pixels with luma y0 and y1 and chroma u, v at out (6 bytes).
[[gnu::always_inline]] inline void storePair(int y0, int y1, int u, int v, std::uint8_t* out) {
  const int blue = bt601Blue(u);
  const int green = bt601Green(u, v);
  const int red = bt601Red(v);
  const int l0 = bt601Luma(y0);
  const int l1 = bt601Luma(y1);
  out[0] = bt601Clamp((l0 + blue) >> 6);
  out[1] = bt601Clamp((l0 + green) >> 6);
  out[2] = bt601Clamp((l0 + red) >> 6);
  out[3] = bt601Clamp((l1 + blue) >> 6);
  out[4] = bt601Clamp((l1 + green) >> 6);
  out[5] = bt601Clamp((l1 + red) >> 6);
}

/// The first `pairs` whole pairs of a YUYV row.
KORRIN_VECTOR_CLONES
void yuyvRow(const std::uint8_t* __restrict in, std::size_t pairs, std::uint8_t* __restrict out) {
  for (std::size_t p = 0; p < pairs; ++p) {
    storePair(in[4 * p], in[4 * p + 2], in[4 * p + 1], in[4 * p + 3], out + 6 * p);
  }
}

/// The first `pairs` whole pairs of an NV12 row: luma from `luma`, U V pairs from `chroma`.
KORRIN_VECTOR_CLONES
void nv12Row(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict chroma,
             std::size_t pairs, std::uint8_t* __restrict out) {
  for (std::size_t p = 0; p < pairs; ++p) {
    storePair(luma[2 * p], luma[2 * p + 1], chroma[2 * p], chroma[2 * p + 1], out + 6 * p);
  }
}

/// The lone last pixel of a row of an odd width.
void storeOne(int y, int u, int v, std::uint8_t* out) {
  const Bt601 p = bt601(y, u, v);
  out[0] = p.blue;
  out[1] = p.green;
  out[2] = p.red;
}

bool fits(std::span<const std::uint8_t> source, std::size_t sourceBytes,
          std::span<std::uint8_t> destination, std::size_t width, std::size_t height) {
  return width > 0 && height > 0 && source.size() >= sourceBytes &&
         destination.size() >= 3 * width * height;
}

} // namespace

std::size_t yuyvToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination) {
  if (!fits(source, yuyvFrameSize(width, height), destination, width, height)) {
    return 0;
  }
  const std::size_t inRow = 4 * ((width + 1) / 2);
  const std::size_t outRow = 3 * width;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* in = source.data() + r * inRow;
    std::uint8_t* out = destination.data() + (height - 1 - r) * outRow;
    yuyvRow(in, width / 2, out);
    if (width % 2 != 0) {
      const std::uint8_t* last = in + inRow - 4;
      storeOne(last[0], last[1], last[3], out + outRow - 3);
    }
  }
  return 3 * width * height;
}

std::size_t nv12ToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination) {
  if (!fits(source, nv12FrameSize(width, height), destination, width, height)) {
    return 0;
  }
  const std::size_t chromaRow = 2 * ((width + 1) / 2);
  const std::size_t outRow = 3 * width;
  const std::uint8_t* const chromaPlane = source.data() + width * height;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* luma = source.data() + r * width;
    const std::uint8_t* chroma = chromaPlane + (r / 2) * chromaRow;
    std::uint8_t* out = destination.data() + (height - 1 - r) * outRow;
    nv12Row(luma, chroma, width / 2, out);
    if (width % 2 != 0) {
      storeOne(luma[width - 1], chroma[chromaRow - 2], chroma[chromaRow - 1], out + outRow - 3);
    }
  }
  return 3 * width * height;
}

} // namespace korrin::convert
