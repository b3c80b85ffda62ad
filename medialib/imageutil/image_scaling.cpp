#include "imageutil/image_scaling.h"

#include <algorithm>
#include <cstring>

namespace korrin::imageutil {
namespace {

/// The midpoint between p0 and p1 of the quadratic through p0, p1 and p2, rounded to nearest
/// (the sum rounded down by the arithmetic shift), limited to a byte.
std::uint8_t interpolatedMidpoint(int p0, int p1, int p2) {
  return static_cast<std::uint8_t>(std::clamp((3 * p0 + 6 * p1 - p2 + 4) >> 3, 0, 255));
}

/// Even destination row: the source pixels in the even columns, midpoints in the odd ones.
/// Past the row's end the last pixel stands in for the missing samples.
void magnifyRow(const std::uint8_t* in, std::size_t width, std::size_t bytesPerPixel,
                std::uint8_t* out) {
  for (std::size_t c = 0; c < width; ++c) {
    const std::uint8_t* p0 = in + c * bytesPerPixel;
    const std::uint8_t* p1 = in + std::min(c + 1, width - 1) * bytesPerPixel;
    const std::uint8_t* p2 = in + std::min(c + 2, width - 1) * bytesPerPixel;
    std::uint8_t* pixel = out + 2 * c * bytesPerPixel;
    for (std::size_t k = 0; k < bytesPerPixel; ++k) {
      pixel[k] = p0[k];
      pixel[bytesPerPixel + k] = interpolatedMidpoint(p0[k], p1[k], p2[k]);
    }
  }
}

/// Odd destination row: the midpoints, byte by byte, of the even rows above and below it.
void interpolateRow(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2,
                    std::size_t length, std::uint8_t* out) {
  for (std::size_t k = 0; k < length; ++k) {
    out[k] = interpolatedMidpoint(r0[k], r1[k], r2[k]);
  }
}

} // namespace

std::size_t magnify(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel, std::span<std::uint8_t> destination) {
  const std::size_t outputSize = imageSize(2 * width, 2 * height, bytesPerPixel);
  if (outputSize == 0 || source.size() < imageSize(width, height, bytesPerPixel) ||
      destination.size() < outputSize) {
    return 0;
  }
  const std::size_t inRow = width * bytesPerPixel;
  const std::size_t outRow = 2 * inRow;
  auto row = [&](std::size_t n) { return destination.data() + n * outRow; };

  for (std::size_t r = 0; r < height; ++r) {
    magnifyRow(source.data() + r * inRow, width, bytesPerPixel, row(2 * r));
  }
  for (std::size_t k = 0; k + 2 < height; ++k) {
    interpolateRow(row(2 * k), row(2 * k + 2), row(2 * k + 4), outRow, row(2 * k + 1));
  }
  // The last two odd rows have no even row two below them: they repeat the row above.
  // (An image one row high has only the odd row 1.)
  const std::size_t firstCopied = height >= 2 ? 2 * height - 3 : 1;
  for (std::size_t odd = firstCopied; odd < 2 * height; odd += 2) {
    std::memcpy(row(odd), row(odd - 1), outRow);
  }
  return outputSize;
}

std::size_t minify(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                   std::size_t bytesPerPixel, std::span<std::uint8_t> destination) {
  const std::size_t outWidth = width / 2;
  const std::size_t outHeight = height / 2;
  const std::size_t outputSize = imageSize(outWidth, outHeight, bytesPerPixel);
  if (source.size() < imageSize(width, height, bytesPerPixel) || destination.size() < outputSize) {
    return 0;
  }
  const std::size_t inRow = width * bytesPerPixel;
  const std::size_t outRow = outWidth * bytesPerPixel;
  for (std::size_t r = 0; r < outHeight; ++r) {
    const std::uint8_t* top = source.data() + 2 * r * inRow;
    const std::uint8_t* bottom = top + inRow;
    std::uint8_t* out = destination.data() + r * outRow;
    for (std::size_t c = 0; c < outWidth; ++c) {
      for (std::size_t k = 0; k < bytesPerPixel; ++k) {
        const std::size_t left = 2 * c * bytesPerPixel + k;
        const std::size_t right = left + bytesPerPixel;
        // Each byte is divided before the sum, as the original does: up to 3 below the average.
        out[c * bytesPerPixel + k] = static_cast<std::uint8_t>(
            top[left] / 4 + top[right] / 4 + bottom[left] / 4 + bottom[right] / 4);
      }
    }
  }
  return outputSize;
}

} // namespace korrin::imageutil
