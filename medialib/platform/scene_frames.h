#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/test_scene.h"
#include "platform/video_format.h"

namespace korrin::platform {

/// A scripted scene as a virtual camera of `format` delivers it: the scene's grey picture in the
/// format's own layout (YUYV and NV12 with neutral colour, 8-bit grey and 24-bit grey rows
/// bottom-up, MJPEG compressed as such a camera sends it).
class SceneFrames {
public:
  /// Whether scenes can be delivered in the layout of `format`.
  [[nodiscard]] static bool supports(const VideoFormat& format);

  SceneFrames(const VideoFormat& format, const SceneSpec& spec);

  /// Frame `number`, `seconds` into the scene; valid until the next call.
  [[nodiscard]] std::span<const std::uint8_t> render(std::uint32_t number, double seconds);

  /// Every scene camera shows the same scene for the same frame and time.
  static constexpr std::uint64_t Seed = 1;

private:
  VideoFormat format_;
  TestScene scene_;
  std::vector<std::uint8_t> luma_;  ///< top-down, for the layouts that are not YUYV
  std::vector<std::uint8_t> image_; ///< top-down 24-bit, for the MJPEG encoder
  std::vector<std::uint8_t> frame_; ///< the frame in the format's layout
};

} // namespace korrin::platform
