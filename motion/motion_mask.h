#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "motion/grey_image.h"

namespace vantelo::motion {

/// A mask as read from its file, or why it could not be read.
struct MaskFile {
  GreyImage image;
  std::string error; ///< empty when `image` holds the mask
};

/// Reads a mask: a PGM (binary or plain) or a PNG of any size and depth, in grey. Black (below
/// half of full scale) is the part to ignore; a PNG's transparent parts are watched.
[[nodiscard]] MaskFile readMaskFile(const std::string& path);

/// Which pixels of the detector's picture are watched (1) and which ignored (0): the mask scaled
/// to that picture, each pixel taking the mask's pixel at its centre. An empty mask watches all.
[[nodiscard]] std::vector<std::uint8_t> watchedPixels(const GreyImage& mask, std::int32_t width,
                                                      std::int32_t height);

} // namespace vantelo::motion
