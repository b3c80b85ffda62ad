// The detector's rules on small pictures drawn by hand: its frame rate, the threshold and the
// two frames in a row, the minimum gap, and a change that stays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion/motion_detector.h"

namespace vantelo::motion {
namespace {

using std::chrono::milliseconds;

constexpr std::int32_t kWidth = 160;
constexpr std::int32_t kHeight = 90;
constexpr milliseconds kTick{100};

// A flat grey picture with a bright box of `share` of the picture from column `left`.
GreyImage withBox(double share, std::int32_t left = 20) {
  GreyImage picture;
  picture.resize(kWidth, kHeight);
  std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t{90});
  const auto side = static_cast<std::int32_t>(std::sqrt(share * kWidth * kHeight));
  for (std::int32_t y = 30; y < 30 + side; ++y) {
    for (std::int32_t x = left; x < left + side; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = 220;
    }
  }
  return picture;
}

// Runs `frames` pictures a tick apart after the detector has learnt the empty picture, and
// returns the ticks (counted from the first box) with events.
std::vector<std::int32_t> eventsFor(MotionDetector& detector, const GreyImage& picture,
                                    std::int32_t frames) {
  const GreyImage empty = withBox(0);
  std::int32_t tick = 0;
  for (; tick < 30; ++tick) {
    EXPECT_FALSE(detector.analyse(empty, tick * kTick).event);
  }
  std::vector<std::int32_t> events;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    if (detector.analyse(picture, (tick + frame) * kTick).event) {
      events.push_back(frame);
    }
  }
  return events;
}

TEST(MotionDetector, AnalysesAtMostTenFramesASecond) {
  MotionDetector detector({});
  const GreyImage picture = withBox(0);
  std::int32_t analysed = 0;
  for (std::int32_t frame = 0; frame < 300; ++frame) { // ten seconds at 30 frames a second
    const milliseconds now{frame * 1000 / 30};
    if (detector.due(now)) {
      (void)detector.analyse(picture, now);
      ++analysed;
    }
  }
  EXPECT_EQ(analysed, 100);
}

TEST(MotionDetector, TheThresholdIsAShareOfThePictureOnTwoFramesInARow) {
  const struct {
    double threshold;
    double box;
    bool event;
  } kCases[] = {// the box loses its rim to the erosion: 8 x 8 pixels count as 6 x 6
                {0.01, 0.005, false},
                {0.01, 0.03, true},
                {0.002, 0.005, true}};
  for (const auto& test : kCases) {
    MotionDetector detector({test.threshold, milliseconds{2000}});
    const auto events = eventsFor(detector, withBox(test.box), 5);
    EXPECT_EQ(!events.empty(), test.event) << test.threshold << " " << test.box;
    if (test.event) {
      EXPECT_EQ(events.front(), 1); // the second frame over the threshold
    }
  }
}

TEST(MotionDetector, OneEventPerMinimumGapUntilTheChangeHasStayedLongEnough) {
  MotionDetector detector({0.01, milliseconds{3000}});
  // A box that arrives and stays (a parked car): an event every 3 s until it has become
  // background, 15 s later.
  const auto events = eventsFor(detector, withBox(0.03), 300);
  ASSERT_FALSE(events.empty());
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i] - events[i - 1], 30);
  }
  EXPECT_LE(events.back(), 150);
  EXPECT_GE(events.size(), 4U);
}

TEST(MotionDetector, MaskedPixelsNeverCount) {
  GreyImage mask;
  mask.resize(kWidth, kHeight);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      mask.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          x < kWidth / 2 ? 0 : 255;
    }
  }
  MotionDetector masked({}, mask);
  EXPECT_TRUE(eventsFor(masked, withBox(0.03, 20), 20).empty());
  MotionDetector other({}, mask);
  EXPECT_FALSE(eventsFor(other, withBox(0.03, 100), 20).empty());
}

} // namespace
} // namespace vantelo::motion
