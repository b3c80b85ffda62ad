#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::imageutil {

/// Bytes of a gap-less image of width x height pixels of bytesPerPixel bytes.
constexpr std::size_t imageSize(std::size_t width, std::size_t height, std::size_t bytesPerPixel) {
  return width * height * bytesPerPixel;
}

/**
 * Doubles an image in both directions with quadratic midpoint interpolation (the rules of
 * `ImageMagnify`). At the right edge the missing samples repeat the row's last pixel, so the last
 * interpolated column is a copy of the last pixel; the last two odd rows copy the even rows above.
 * @param source imageSize(width, height, bytesPerPixel) bytes.
 * @param destination imageSize(2 x width, 2 x height, bytesPerPixel) bytes.
 * @return bytes written, 4 x width x height x bytesPerPixel; 0 (nothing written) when a size is 0
 *         or a span is too small.
 */
std::size_t magnify(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel, std::span<std::uint8_t> destination);

/**
 * Halves an image in both directions, each output byte the sum of the four source bytes of its
 * 2 x 2 block each divided by 4 first (the rules of `ImageMinify`). With an odd width or height
 * the last source column or row is not used.
 * @param source imageSize(width, height, bytesPerPixel) bytes.
 * @param destination imageSize(width / 2, height / 2, bytesPerPixel) bytes.
 * @return bytes written, (width / 2) x (height / 2) x bytesPerPixel; 0 (nothing written) when a
 *         span is too small.
 */
std::size_t minify(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                   std::size_t bytesPerPixel, std::span<std::uint8_t> destination);

/**
 * Halves a 24-bit image by keeping every second pixel of every second row (rows and columns 0, 2,
 * 4, ...), without averaging. With an odd width or height the last column or row is dropped.
 * @param source imageSize(width, height, 3) bytes.
 * @param destination imageSize(width / 2, height / 2, 3) bytes.
 * @return bytes written; 0 (nothing written) when a span is too small.
 */
std::size_t downSample(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                       std::span<std::uint8_t> destination);

/**
 * Resizes a 24-bit image with bilinear interpolation in single precision (the rules of
 * `ResizeImage`), each byte truncated. A destination of one row or one column samples the first
 * source row or column (the step between samples is then 0), and a neighbour past the last source
 * row or column is never read: its weight is 0, or rounding made it so little that the last row
 * or column stands in for it.
 * @param source imageSize(sourceWidth, sourceHeight, 3) bytes.
 * @param destination imageSize(width, height, 3) bytes.
 * @return bytes written; 0 (nothing written) when a size is 0 or a span is too small.
 */
std::size_t resize(std::span<const std::uint8_t> source, std::size_t sourceWidth,
                   std::size_t sourceHeight, std::span<std::uint8_t> destination, std::size_t width,
                   std::size_t height);

} // namespace korrin::imageutil
