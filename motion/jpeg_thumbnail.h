#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "motion/grey_image.h"

namespace vantelo::motion {

/// Decodes JPEG pictures in grey at an eighth of their size with TurboJPEG: at that scale the
/// decoder takes each block's mean level and skips the inverse transform and the chroma, so
/// what remains is reading the entropy-coded data once.
class JpegThumbnail {
public:
  JpegThumbnail();
  ~JpegThumbnail();
  JpegThumbnail(const JpegThumbnail&) = delete;
  JpegThumbnail& operator=(const JpegThumbnail&) = delete;

  /// False when the picture does not decode cleanly; a warning (a truncated or damaged stream)
  /// counts as a failure, since a half-grey picture would look like motion.
  [[nodiscard]] bool decode(std::span<const std::uint8_t> jpeg, GreyImage& out);

private:
  void* handle_;
};

} // namespace vantelo::motion
