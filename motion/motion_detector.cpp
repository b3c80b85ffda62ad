#include "motion/motion_detector.h"

#include <algorithm>
#include <utility>

#include "motion/motion_mask.h"
#include "motion/vector_clones.h"

namespace vantelo::motion {
namespace {

using std::chrono::milliseconds;

// A frame a little early (cameras' clocks jitter) still counts as due, so a 30-frame camera is
// analysed at every third frame rather than every fourth.
constexpr milliseconds kEarlyAllowance{15};
constexpr milliseconds kStartLearning{2000};
constexpr milliseconds kRelearning{1500};
// More than this share of the watched picture changed at once is a global change.
constexpr double kGlobalShare = 0.35;
constexpr std::int32_t kFramesInARow = 2;

// Counts the pixels of a row that stay changed after the erosion: the row's inner pixels in a
// loop of their own, which runs on vectors. Beyond the picture's edge a pixel counts as its own
// neighbour, so an object entering at the edge is not cut back there.
VANTELO_VECTOR_CLONES
std::uint32_t erodedInRow(const std::uint8_t* above, const std::uint8_t* row,
                          const std::uint8_t* below, std::size_t width) {
  const std::size_t last = width - 1;
  std::uint32_t count = row[0] & row[std::min<std::size_t>(1, last)] & above[0] & below[0];
  for (std::size_t x = 1; x < last; ++x) {
    count += row[x - 1] & row[x] & row[x + 1] & above[x] & below[x];
  }
  if (last > 0) {
    count += row[last - 1] & row[last] & above[last] & below[last];
  }
  return count;
}

} // namespace

MotionDetector::MotionDetector(MotionSettings settings, GreyImage mask)
    : settings_(settings), mask_(std::move(mask)) {}

bool MotionDetector::due(milliseconds now) const {
  return !lastAnalysed_ || now - *lastAnalysed_ >= AnalysedInterval - kEarlyAllowance ||
         now < *lastAnalysed_;
}

void MotionDetector::restart(const GreyImage& picture, milliseconds now) {
  background_.start(picture);
  watched_ = watchedPixels(mask_, picture.width, picture.height);
  watchedCount_ = static_cast<std::size_t>(std::ranges::count(watched_, 1));
  learningUntil_ = now + kStartLearning;
  framesOverThreshold_ = 0;
}

std::size_t MotionDetector::erode(const GreyImage& picture) const {
  const std::span<const std::uint8_t> changed = background_.changed();
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  if (width == 0) {
    return 0;
  }
  std::size_t count = 0;
  for (std::size_t y = 0; y < height; ++y) {
    count += erodedInRow(&changed[(y == 0 ? y : y - 1) * width], &changed[y * width],
                         &changed[(y + 1 == height ? y : y + 1) * width], width);
  }
  return count;
}

Analysis MotionDetector::analyse(const GreyImage& picture, milliseconds now) {
  Analysis analysis;
  if (!background_.fits(picture) || (lastAnalysed_ && now < *lastAnalysed_)) {
    // A new camera size, or a clock that went back: start over.
    restart(picture, now);
    lastAnalysed_ = now;
    analysis.learning = true;
    return analysis;
  }
  lastAnalysed_ = now;

  const std::size_t changed = background_.compare(picture, watched_);
  analysis.globalChange =
      watchedCount_ > 0 &&
      static_cast<double>(changed) > kGlobalShare * static_cast<double>(watchedCount_);
  if (analysis.globalChange) {
    learningUntil_ = std::max(learningUntil_, now + kRelearning);
  }
  analysis.learning = now < learningUntil_;
  analysis.changedShare = static_cast<double>(erode(picture)) /
                          static_cast<double>(std::max(picture.size(), std::size_t{1}));
  background_.learn(picture, analysis.learning ? Pace::Relearning : Pace::Settled);

  if (analysis.learning || analysis.changedShare < settings_.threshold) {
    framesOverThreshold_ = 0;
    return analysis;
  }
  ++framesOverThreshold_;
  if (framesOverThreshold_ >= kFramesInARow &&
      (!lastEvent_ || now - *lastEvent_ >= settings_.minimumGap || now < *lastEvent_)) {
    analysis.event = true;
    lastEvent_ = now;
  }
  return analysis;
}

} // namespace vantelo::motion
