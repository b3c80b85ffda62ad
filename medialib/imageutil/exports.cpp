#include "korrin32.h"

#include "convert/export_buffers.h"
#include "imageutil/image_scaling.h"

using korrin::convert::checkedSize;
using korrin::convert::inBuffer;
using korrin::convert::outBuffer;

namespace {

std::size_t bytesPerPixel(int32_t flag24) {
  return flag24 != 0 ? 3 : 1;
}

} // namespace

extern "C" {

int32_t ImageMagnify(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                     int32_t flag24) {
  const auto bpp = static_cast<int32_t>(bytesPerPixel(flag24));
  const std::size_t inputSize = checkedSize(width, height, bpp);
  if (inputSize == 0 || checkedSize(4 * bpp, width, height) == 0) {
    return 0;
  }
  return static_cast<int32_t>(
      korrin::imageutil::magnify(inBuffer(source, inputSize), static_cast<std::size_t>(width),
                                 static_cast<std::size_t>(height), static_cast<std::size_t>(bpp),
                                 outBuffer(destination, 4 * inputSize)));
}

int32_t MIPTMagnifyImage(const uint8_t* source, int32_t width, int32_t height,
                         uint8_t* destination) {
  return ImageMagnify(source, width, height, destination, 1);
}

int32_t ImageMinify(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                    int32_t flag24) {
  const auto bpp = static_cast<int32_t>(bytesPerPixel(flag24));
  const std::size_t inputSize = checkedSize(width, height, bpp);
  if (inputSize == 0) {
    return 0;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto b = static_cast<std::size_t>(bpp);
  return static_cast<int32_t>(korrin::imageutil::minify(
      inBuffer(source, inputSize), w, h, b,
      outBuffer(destination, korrin::imageutil::imageSize(w / 2, h / 2, b))));
}

} // extern "C"
