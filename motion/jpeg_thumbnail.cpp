/*
 * Wraps one TurboJPEG decompressor, created and destroyed with its object and reused by each
 * decode, which reads the header for the size and then decodes in grey at the reduced scale.
 */
#include "motion/jpeg_thumbnail.h"

#include <turbojpeg.h>

namespace vantelo::motion {
namespace {

constexpr tjscalingfactor kEighth{1, 8};
// Larger than any camera's picture; a header that claims more is not a frame.
constexpr int kLargestSide = 16384;

} // namespace

JpegThumbnail::JpegThumbnail() : handle_(tjInitDecompress()) {}

JpegThumbnail::~JpegThumbnail() {
  if (handle_ != nullptr) {
    tjDestroy(handle_);
  }
}

bool JpegThumbnail::decode(std::span<const std::uint8_t> jpeg, GreyImage& out) {
  if (handle_ == nullptr || jpeg.empty()) {
    return false;
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colourspace) != 0 ||
      width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
    return false;
  }
  // TJSCALED rounds up: a width of 1001 gives 126, and a side of 1 stays 1, so the output is never
  // empty. The rows are packed, so the width is also the pitch below.
  const int scaledWidth = TJSCALED(width, kEighth);
  const int scaledHeight = TJSCALED(height, kEighth);
  out.resize(scaledWidth, scaledHeight);
  return tjDecompress2(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                       out.pixels.data(), scaledWidth, scaledWidth, scaledHeight, TJPF_GRAY,
                       TJFLAG_STOPONWARNING) == 0;
}

} // namespace vantelo::motion
