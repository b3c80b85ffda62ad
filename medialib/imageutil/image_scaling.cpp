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
        // Each byte is divided before the sum (up to 3 below the true average): the video codec's
        // references are minified images, and every decoder must get the same bytes.
        out[c * bytesPerPixel + k] = static_cast<std::uint8_t>(
            top[left] / 4 + top[right] / 4 + bottom[left] / 4 + bottom[right] / 4);
      }
    }
  }
  return outputSize;
}

std::size_t downSample(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                       std::span<std::uint8_t> destination) {
  constexpr std::size_t kPixel = 3;
  const std::size_t outWidth = width / 2;
  const std::size_t outputSize = imageSize(outWidth, height / 2, kPixel);
  if (source.size() < imageSize(width, height, kPixel) || destination.size() < outputSize) {
    return 0;
  }
  for (std::size_t r = 0; r < height / 2; ++r) {
    const std::uint8_t* in = source.data() + 2 * r * width * kPixel;
    std::uint8_t* out = destination.data() + r * outWidth * kPixel;
    for (std::size_t c = 0; c < outWidth; ++c) {
      std::memcpy(out + c * kPixel, in + 2 * c * kPixel, kPixel);
    }
  }
  return outputSize;
}

namespace {

/// Where a destination row or column samples the source: the source index, the index of the
/// neighbour after it, and the neighbour's weight, all in single precision as the format fixes.
struct Sample {
  std::size_t index;
  std::size_t next;
  float weight;
};

Sample sampleAt(float step, std::size_t position, std::size_t sourceLength) {
  const float exact = step * static_cast<float>(position);
  const std::size_t index = std::min(static_cast<std::size_t>(exact), sourceLength - 1);
  const float weight = exact - static_cast<float>(index);
  // A neighbour of weight 0 is not read; past the edge the last sample stands in for it.
  const std::size_t next = weight > 0.0F ? std::min(index + 1, sourceLength - 1) : index;
  return {index, next, weight};
}

/// Source samples per destination step: (source length - 1) / (destination length - 1), 0 for a
/// destination of length 1.
float stepBetween(std::size_t sourceLength, std::size_t length) {
  if (length < 2) {
    return 0.0F;
  }
  return static_cast<float>(sourceLength - 1) / static_cast<float>(length - 1);
}

} // namespace

std::size_t resize(std::span<const std::uint8_t> source, std::size_t sourceWidth,
                   std::size_t sourceHeight, std::span<std::uint8_t> destination, std::size_t width,
                   std::size_t height) {
  constexpr std::size_t kPixel = 3;
  const std::size_t outputSize = imageSize(width, height, kPixel);
  if (outputSize == 0 || sourceWidth == 0 || sourceHeight == 0 ||
      source.size() < imageSize(sourceWidth, sourceHeight, kPixel) ||
      destination.size() < outputSize) {
    return 0;
  }
  if (width == sourceWidth && height == sourceHeight) {
    std::memcpy(destination.data(), source.data(), outputSize);
    return outputSize;
  }
  const float stepY = stepBetween(sourceHeight, height);
  const float stepX = stepBetween(sourceWidth, width);
  const std::size_t inRow = sourceWidth * kPixel;
  std::uint8_t* out = destination.data();
  for (std::size_t i = 0; i < height; ++i) {
    const Sample y = sampleAt(stepY, i, sourceHeight);
    const std::uint8_t* upper = source.data() + y.index * inRow;
    const std::uint8_t* lower = source.data() + y.next * inRow;
    for (std::size_t j = 0; j < width; ++j) {
      const Sample x = sampleAt(stepX, j, sourceWidth);
      for (std::size_t k = 0; k < kPixel; ++k) {
        const std::size_t left = x.index * kPixel + k;
        const std::size_t right = x.next * kPixel + k;
        const float top = (1.0F - x.weight) * upper[left] + x.weight * upper[right];
        const float bottom = (1.0F - x.weight) * lower[left] + x.weight * lower[right];
        const float value = (1.0F - y.weight) * top + y.weight * bottom;
        *out++ = static_cast<std::uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
      }
    }
  }
  return outputSize;
}

} // namespace korrin::imageutil
