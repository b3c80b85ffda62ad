/*
 * Asks an open V4L2 device what it lists and turns the answers into flat lists of modes.
 * enumerateV4l2Modes() goes through the known pixel formats, takes the sizes of each from
 * listV4l2Sizes() and the rates of each size from listRates(). The queries count an index up until
 * the driver refuses it, so a failing device looks the same as one that lists nothing. Ranges are
 * cut down to their largest value and common ones within them.
 */
#include "platform/v4l2_enumeration.h"

#include <algorithm>
#include <cmath>
#include <linux/videodev2.h>

#include "korrin32.h"
#include "platform/v4l2_formats.h"
#include "platform/v4l2_io.h"

namespace korrin::platform {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Sizes a camera with a range of sizes is offered at, beside its largest.
constexpr Size kCommonSizes[] = {{160, 120},   {320, 240},   {640, 480},  {800, 600},
                                 {1024, 768},  {1280, 720},  {1280, 960}, {1600, 1200},
                                 {1920, 1080}, {2560, 1440}, {3840, 2160}};
// Offered when a camera gives a range of intervals, beside the highest rate of that range.
constexpr std::int32_t kCommonRates[] = {5, 10, 15, 20, 25, 30, 50, 60};

// The bounds are checked before the subtraction, which would wrap around for a value below the
// minimum. A step of 0 counts as 1, which avoids a division by zero.
bool onStep(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum, std::uint32_t step) {
  return value >= minimum && value <= maximum && (value - minimum) % std::max(step, 1U) == 0;
}

/// The largest value of minimum + n x step up to maximum and limit; 0 when there is none.
std::uint32_t largestOnStep(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t step,
                            std::uint32_t limit) {
  const std::uint32_t top = std::min(maximum, limit);
  if (top < minimum) {
    return 0;
  }
  // With minimum 48, step 16 and a limit of 330, 282 lies above the minimum and leaves 10 over,
  // which gives 320.
  return top - (top - minimum) % std::max(step, 1U);
}

// V4L2 gives the time between frames, so the rate is its inverse, rounded: 1001/30000 becomes 30.
// A numerator of 0 gives 0, which listRates() removes.
std::int32_t rateOf(const v4l2_fract& interval) {
  if (interval.numerator == 0) {
    return 0;
  }
  return static_cast<std::int32_t>(
      std::lround(static_cast<double>(interval.denominator) / interval.numerator));
}

/// The rates the camera lists for a format at a size, highest first.
std::vector<std::int32_t> listRates(int fd, std::uint32_t fourcc, const Size& size) {
  std::vector<std::int32_t> rates;
  v4l2_frmivalenum e{};
  e.pixel_format = fourcc;
  e.width = size.first;
  e.height = size.second;
  for (e.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &e) == 0; ++e.index) {
    if (e.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      rates.push_back(rateOf(e.discrete));
      continue;
    }
    // A range: the longest interval is the lowest rate.
    const std::int32_t highest = rateOf(e.stepwise.min);
    const std::int32_t lowest = rateOf(e.stepwise.max);
    // Added by itself because it need not be a common rate. Intervals from 1/30 to 1/5 give 30
    // here, then 5, 10, 15, 20 and 25 from the table.
    rates.push_back(highest);
    std::copy_if(std::begin(kCommonRates), std::end(kCommonRates), std::back_inserter(rates),
                 [&](std::int32_t r) { return r >= lowest && r < highest; });
    break; // a range is the only entry
  }
  // In a V4l2Mode 0 means the camera's own rate, so it must not appear as a listed one.
  std::erase(rates, 0);
  std::sort(rates.begin(), rates.end(), std::greater<>());
  // unique() drops only neighbours, hence the sort before it. Intervals of 1/30 and 1001/30000
  // both round to 30 and leave one entry.
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
  return rates;
}

} // namespace

bool offersV4l2Format(int fd, std::uint32_t fourcc) {
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    if (desc.pixelformat == fourcc) {
      return true;
    }
  }
  return false;
}

std::vector<Size> listV4l2Sizes(int fd, std::uint32_t fourcc, std::uint32_t maxWidth,
                                std::uint32_t maxHeight) {
  std::vector<Size> sizes;
  const auto fits = [&](const Size& s) {
    return s.first > 0 && s.second > 0 && s.first <= maxWidth && s.second <= maxHeight;
  };
  v4l2_frmsizeenum e{};
  e.pixel_format = fourcc;
  for (e.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &e) == 0; ++e.index) {
    if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.emplace_back(e.discrete.width, e.discrete.height);
      continue;
    }
    const v4l2_frmsize_stepwise& s = e.stepwise;
    // Width and height are limited separately, so a range up to 1920 x 1080 in single steps,
    // limited to 320 x 240, gives 320 x 240 and not 320 x 180. A side without a fitting value
    // becomes 0, and the size is erased below.
    sizes.emplace_back(largestOnStep(s.min_width, s.max_width, s.step_width, maxWidth),
                       largestOnStep(s.min_height, s.max_height, s.step_height, maxHeight));
    std::copy_if(std::begin(kCommonSizes), std::end(kCommonSizes), std::back_inserter(sizes),
                 [&](const Size& c) {
                   return onStep(c.first, s.min_width, s.max_width, s.step_width) &&
                          onStep(c.second, s.min_height, s.max_height, s.step_height);
                 });
    break; // a range is the only entry
  }
  std::erase_if(sizes, [&](const Size& s) { return !fits(s); });
  std::stable_sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
    // Areas are compared in 64 bits, since a driver's 32-bit sides could overflow a 32-bit
    // product.
    return std::uint64_t{a.first} * a.second > std::uint64_t{b.first} * b.second;
  });
  // The largest size of a range may also be a common size and is then in the list twice, side by
  // side after sorting.
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

std::vector<V4l2Mode> enumerateV4l2Modes(int fd) {
  std::vector<V4l2Mode> modes;
  for (const V4l2PixelFormat& pixels : v4l2PixelFormats()) {
    if (!offersV4l2Format(fd, pixels.fourcc)) {
      continue;
    }
    for (const Size& size :
         listV4l2Sizes(fd, pixels.fourcc, KORRIN32_MODE_MAX_WIDTH, KORRIN32_MODE_MAX_HEIGHT)) {
      std::vector<std::int32_t> rates = listRates(fd, pixels.fourcc, size);
      if (rates.empty()) {
        // Keeps a size without listed rates in the result, at the camera's own rate.
        rates.push_back(0);
      }
      for (const std::int32_t rate : rates) {
        modes.push_back({pixels.fourcc, size.first, size.second, rate});
      }
    }
  }
  return modes;
}

} // namespace korrin::platform
