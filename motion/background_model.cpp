#include "motion/background_model.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantelo::motion {
namespace {

// Rates per analysed frame, at up to 10 frames a second.
constexpr float kSettledRate = 0.05F; // the average follows over about 2 s
constexpr float kRelearnRate = 0.3F;  // a new light is taken over within about a second
constexpr float kDeviationRate = 1.0F / 32;
constexpr float kStartDeviation = 3.0F;

// A pixel has changed beyond this many times its mean absolute deviation (about 3.2 standard
// deviations of Gaussian noise) and never for less than this many levels, so a clean picture
// does not count its rounding.
constexpr float kNoiseMultiple = 4.0F;
constexpr float kLeastChange = 6.0F;

// A pixel changed for this many analysed frames (15 s) becomes background.
constexpr std::uint16_t kAbsorbAfter = 150;

// The brightness ratio is the median of the pixels' ratios, over pixels bright enough for a
// ratio to mean something, in steps of 1/256 up to 4 times.
constexpr float kRatioSteps = 256.0F;
constexpr std::size_t kRatioBins = 1024;
constexpr float kDarkest = 24.0F;

} // namespace

void BackgroundModel::start(const GreyImage& picture) {
  width_ = picture.width;
  height_ = picture.height;
  average_.assign(picture.pixels.begin(), picture.pixels.end());
  deviation_.assign(picture.size(), kStartDeviation);
  changed_.assign(picture.size(), 0);
  changedFor_.assign(picture.size(), 0);
  ratio_ = 1.0F;
}

bool BackgroundModel::fits(const GreyImage& picture) const {
  return picture.width == width_ && picture.height == height_ && !average_.empty();
}

float BackgroundModel::brightnessRatio(const GreyImage& picture,
                                       std::span<const std::uint8_t> watched) const {
  std::array<std::uint32_t, kRatioBins> histogram{};
  std::uint32_t counted = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (watched[i] == 0 || average_[i] < kDarkest) {
      continue;
    }
    const float ratio = static_cast<float>(picture.pixels[i]) * kRatioSteps / average_[i];
    ++histogram[std::min(static_cast<std::size_t>(ratio), kRatioBins - 1)];
    ++counted;
  }
  if (counted == 0) {
    return 1.0F;
  }
  std::uint32_t below = 0;
  for (std::size_t bin = 0; bin < kRatioBins; ++bin) {
    below += histogram[bin];
    if (2 * below >= counted) {
      return (static_cast<float>(bin) + 0.5F) / kRatioSteps;
    }
  }
  return 1.0F;
}

std::size_t BackgroundModel::compare(const GreyImage& picture,
                                     std::span<const std::uint8_t> watched) {
  ratio_ = brightnessRatio(picture, watched);
  std::size_t count = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const float expected = std::min(average_[i] * ratio_, 255.0F);
    const float difference = std::abs(static_cast<float>(picture.pixels[i]) - expected);
    const bool change =
        watched[i] != 0 && difference > std::max(kNoiseMultiple * deviation_[i], kLeastChange);
    changed_[i] = change ? 1 : 0;
    count += change ? 1 : 0;
  }
  return count;
}

void BackgroundModel::learn(const GreyImage& picture, Pace pace) {
  const float rate = pace == Pace::Relearning ? kRelearnRate : kSettledRate;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto level = static_cast<float>(picture.pixels[i]);
    if (changed_[i] != 0 && pace == Pace::Settled) {
      if (++changedFor_[i] >= kAbsorbAfter) {
        average_[i] = level;
        changedFor_[i] = 0;
      }
      continue;
    }
    changedFor_[i] = 0;
    const float expected = std::min(average_[i] * ratio_, 255.0F);
    if (changed_[i] == 0) {
      deviation_[i] += kDeviationRate * (std::abs(level - expected) - deviation_[i]);
    }
    average_[i] += rate * (level - average_[i]);
  }
}

} // namespace vantelo::motion
