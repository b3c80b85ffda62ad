/*
 * Picks one capture mode from those a camera offers, for a request that may leave size, pixel
 * format or frame rate open. chooseMode filters a copy of the list by requested format, then size,
 * then preferred format, and finally ranks what remains by rate, so an earlier criterion outranks
 * a later one. It settles for the nearest match, and answersExactly tells whether a mode meets
 * every stated wish.
 */
#include "platform/camera_mode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "korrin32.h"

namespace korrin::platform {
namespace {

// Preference order, best first. It must hold every value pixelFormatOf can return, because
// chooseMode dereferences its search result without checking for the end.
constexpr std::array kAutomaticOrder = {PixelFormat::Mjpeg, PixelFormat::Yuyv, PixelFormat::Nv12,
                                        PixelFormat::Rgb24, PixelFormat::Grey, PixelFormat::Other};

std::int64_t area(const VideoFormat& f) {
  // Widening the first factor makes the multiplication 64-bit.
  return std::int64_t{f.width} * f.height;
}

bool fitsDefault(const VideoFormat& f) {
  return f.width <= KORRIN32_MODE_LARGEST_WIDTH && f.height <= KORRIN32_MODE_LARGEST_HEIGHT;
}

/// Whether `a` is a better answer than `b` to a request for the largest size.
bool largerWithinDefault(const VideoFormat& a, const VideoFormat& b) {
  if (fitsDefault(a) != fitsDefault(b)) {
    return fitsDefault(a);
  }
  // Among sizes within the default bounds the largest wins; if none fits, the smallest does.
  return fitsDefault(a) ? area(a) > area(b) : area(a) < area(b);
}

// Needs a non-empty span, since the search starts from front(). Strict comparisons keep the
// earlier mode on a full tie.
VideoFormat chooseSize(std::span<const CameraMode> offered, const ModeRequest& request) {
  const CameraMode* best = &offered.front();
  if (request.width <= 0 || request.height <= 0) {
    for (const CameraMode& m : offered) {
      if (largerWithinDefault(m.format, best->format)) {
        best = &m;
      }
    }
    return best->format;
  }
  const auto distance = [&](const VideoFormat& f) {
    return std::abs(f.width - request.width) + std::abs(f.height - request.height);
  };
  for (const CameraMode& m : offered) {
    const int d = distance(m.format);
    const int b = distance(best->format);
    // For 800x600, both 640x480 and 960x720 are 280 away, so the larger area decides for 960x720.
    if (d < b || (d == b && area(m.format) > area(best->format))) {
      best = &m;
    }
  }
  return best->format;
}

bool offers(std::span<const CameraMode> modes, PixelFormat pixels) {
  return std::any_of(modes.begin(), modes.end(),
                     [pixels](const CameraMode& m) { return pixelFormatOf(m.format) == pixels; });
}

/// Rank of a frame rate for the request, the lowest best.
std::int32_t rateRank(std::int32_t rate, std::int32_t asked) {
  if (asked > 0) {
    // Doubling leaves the low bit as a tie-break towards the faster rate: asked for 30, 35 ranks
    // 10 and 25 ranks 11.
    return std::abs(rate - asked) * 2 + (rate < asked ? 1 : 0);
  }
  const std::int32_t limit = KORRIN32_MODE_DEFAULT_RATE;
  // A rate above the limit ranks as itself, hence behind every rate from 0 to the limit, and
  // slower ones come first.
  return rate <= limit ? limit - rate : rate;
}

} // namespace

PixelFormat pixelFormatOf(const VideoFormat& format) {
  switch (format.layout) {
  case FrameLayout::Mjpeg:
    return PixelFormat::Mjpeg;
  case FrameLayout::Yuyv:
    return PixelFormat::Yuyv;
  case FrameLayout::Nv12:
    return PixelFormat::Nv12;
  case FrameLayout::Bgr24:
    // 24-bit pixels under a private code (the PAL camera's) are not plain RGB.
    return format.compression == 0 ? PixelFormat::Rgb24 : PixelFormat::Other;
  case FrameLayout::Grey8:
    return PixelFormat::Grey;
  default:
    return PixelFormat::Other;
  }
}

std::optional<CameraMode> chooseMode(std::span<const CameraMode> modes,
                                     const ModeRequest& request) {
  if (modes.empty()) {
    return std::nullopt;
  }
  std::vector<CameraMode> candidates(modes.begin(), modes.end());
  // A requested format that no mode offers is ignored instead of failing the request.
  const bool named = request.pixels != PixelFormat::Auto && offers(modes, request.pixels);
  if (named) {
    std::erase_if(candidates,
                  [&](const CameraMode& m) { return pixelFormatOf(m.format) != request.pixels; });
  }
  // The size comes from a candidate, so the next filter leaves at least one.
  const VideoFormat size = chooseSize(candidates, request);
  std::erase_if(candidates, [&](const CameraMode& m) {
    return m.format.width != size.width || m.format.height != size.height;
  });
  const PixelFormat pixels = *std::find_if(kAutomaticOrder.begin(), kAutomaticOrder.end(),
                                           [&](PixelFormat p) { return offers(candidates, p); });
  std::erase_if(candidates, [&](const CameraMode& m) { return pixelFormatOf(m.format) != pixels; });
  // Equal ranks resolve to the mode listed first.
  return *std::min_element(
      candidates.begin(), candidates.end(), [&](const CameraMode& a, const CameraMode& b) {
        return rateRank(a.frameRate, request.frameRate) < rateRank(b.frameRate, request.frameRate);
      });
}

bool answersExactly(const CameraMode& mode, const ModeRequest& request) {
  // One non-positive dimension leaves the whole size open, as in chooseSize.
  const bool size = request.width <= 0 || request.height <= 0 ||
                    (mode.format.width == request.width && mode.format.height == request.height);
  const bool pixels =
      request.pixels == PixelFormat::Auto || pixelFormatOf(mode.format) == request.pixels;
  const bool rate = request.frameRate <= 0 || mode.frameRate == request.frameRate;
  return size && pixels && rate;
}

} // namespace korrin::platform
