/*
 * Turns a scripted scene into camera frames of one layout. The constructor sizes the buffers that
 * the layout needs, and render fills them: YUYV is drawn by the scene straight into frame_, while
 * the other layouts first get a grey picture in luma_ that is then copied, expanded or compressed
 * into frame_. Each call reuses the same members.
 */
#include "platform/scene_frames.h"

#include <algorithm>
#include <cstring>

#include "platform/mjpeg_camera_frame.h"

namespace korrin::platform {
namespace {

constexpr std::uint8_t kNeutralChroma = 128;

constexpr FrameLayout kSceneLayouts[] = {FrameLayout::Yuyv, FrameLayout::Nv12, FrameLayout::Grey8,
                                         FrameLayout::Bgr24, FrameLayout::Mjpeg};

std::size_t pixels(const VideoFormat& format) {
  return static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height);
}

/// Top-down grey rows as rows of `samples` bytes a pixel (1 or 3), bottom-up when `bottomUp`.
/// Written byte by byte for 3: a fill of three bytes a pixel costs a call each.
void copyGrey(const std::vector<std::uint8_t>& luma, const VideoFormat& format, bool bottomUp,
              std::size_t samples, std::vector<std::uint8_t>& out) {
  const auto width = static_cast<std::size_t>(format.width);
  const auto height = static_cast<std::size_t>(format.height);
  out.resize(samples * width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* source = luma.data() + y * width;
    // Bottom-up output puts source row y at height - 1 - y: with 240 rows, row 0 lands at row 239.
    std::uint8_t* target = out.data() + (bottomUp ? height - 1 - y : y) * samples * width;
    if (samples == 1) {
      std::memcpy(target, source, width);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x, target += 3) {
      target[0] = target[1] = target[2] = source[x];
    }
  }
}

} // namespace

bool SceneFrames::supports(const VideoFormat& format) {
  return std::ranges::find(kSceneLayouts, format.layout) != std::end(kSceneLayouts);
}

SceneFrames::SceneFrames(const VideoFormat& format, const SceneSpec& spec)
    : format_(format), scene_(spec, format.width, format.height, Seed) {
  if (format.layout == FrameLayout::Yuyv) {
    // Two bytes a pixel, as each pair of pixels shares one U and one V sample.
    frame_.resize(pixels(format) * 2);
  } else {
    luma_.resize(pixels(format));
  }
  if (format.layout == FrameLayout::Nv12) {
    // The chroma never changes: written once behind the luma plane.
    frame_.assign(pixels(format) + pixels(format) / 2, kNeutralChroma);
  }
}

std::span<const std::uint8_t> SceneFrames::render(std::uint32_t number, double seconds) {
  if (format_.layout == FrameLayout::Yuyv) {
    (void)scene_.renderYuyv(number, seconds, frame_);
    return frame_;
  }
  (void)scene_.renderLuma(number, seconds, luma_);
  const auto width = static_cast<std::size_t>(format_.width);
  switch (format_.layout) {
  case FrameLayout::Nv12:
    // Overwrites just the first width x height bytes, so the chroma behind them keeps the neutral
    // value from the constructor.
    std::memcpy(frame_.data(), luma_.data(), luma_.size());
    break;
  case FrameLayout::Grey8:
    copyGrey(luma_, format_, true, 1, frame_);
    break;
  case FrameLayout::Bgr24:
    copyGrey(luma_, format_, true, 3, frame_);
    break;
  case FrameLayout::Mjpeg:
    // The encoder takes top-down rows, unlike the bitmap layouts above, hence no flip and a
    // separate buffer.
    copyGrey(luma_, format_, false, 3, image_);
    frame_ = mjpegCameraFrame(image_, width, static_cast<std::size_t>(format_.height));
    break;
  default:
    break;
  }
  return frame_;
}

} // namespace korrin::platform
