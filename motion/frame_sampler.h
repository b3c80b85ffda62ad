#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "motion/grey_image.h"
#include "motion/jpeg_thumbnail.h"

namespace vantelo::motion {

/// The frame formats the detector reads.
enum class FrameFormat : std::int32_t {
  Yuyv,          ///< packed 4:2:2, Y0 U Y1 V, rows top-down without padding
  Nv12,          ///< a plane of Y, then interleaved U and V at half size
  Mjpeg,         ///< one JPEG picture
  Bgr24BottomUp, ///< 24-bit blue, green, red, rows bottom-up padded to 4 bytes (a bitmap)
};

/// One camera frame as it came: its format, size and bytes (which it does not own).
struct Frame {
  FrameFormat format = FrameFormat::Yuyv;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::span<const std::uint8_t> bytes;
};

enum class SampleStatus : std::int32_t {
  Ok,
  BadSize, ///< no picture, or fewer bytes than the size asks for
  BadJpeg, ///< a JPEG frame that does not decode cleanly (also a truncated one)
};
[[nodiscard]] std::string_view sampleStatusText(SampleStatus status);

/// The width the detector's picture is brought near: enough to see an object of a few percent
/// of the picture, small enough that the detector's work does not depend on the camera.
inline constexpr std::int32_t SampledWidth = 160;

/// Makes the detector's small grey picture from a frame at the lowest cost its format allows:
/// the luma of YUYV and NV12 read at every n-th pixel and row, a JPEG decoded at an eighth of
/// its size (only the blocks' mean levels, no inverse transform) and then read the same way, a
/// bitmap summed over boxes (it has no luma to pick, and a box costs no more than its pixels).
class FrameSampler {
public:
  [[nodiscard]] SampleStatus sample(const Frame& frame, GreyImage& out);

private:
  JpegThumbnail jpeg_;
  GreyImage thumbnail_;
  std::vector<std::uint32_t> scratch_; ///< a bitmap's column sums
};

} // namespace vantelo::motion
