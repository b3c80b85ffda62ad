#include "motion/background_model.h"

#include <algorithm>
#include <cmath>

#include "motion/vector_clones.h"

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

// A pixel changed for this many analysed frames (15 s) becomes background. A count fits a byte.
constexpr std::uint8_t kAbsorbAfter = 150;

// The brightness ratio is the median of the pixels' ratios, over pixels bright enough for a
// ratio to mean something, in steps of 1/256 up to 4 times.
constexpr float kRatioSteps = 256.0F;
constexpr std::int32_t kLastRatioBin = 1023;
constexpr float kDarkest = 24.0F;

// The loops below read and write through pointers of their own: a store of a byte could
// otherwise be the model's own members, which would then be read again for every pixel.
// Every pixel is worked out alike, its new values chosen between rather than branched to, so
// that each loop runs on vectors; a pixel gets the same arithmetic as it would on its own.

// A pixel too dark for a ratio is divided by the darkest level all the same, and binned beyond
// the histogram.
VANTELO_VECTOR_CLONES
void binRatios(const std::uint8_t* levels, const float* average, const std::uint8_t* watched,
               std::size_t pixels, std::uint16_t* bins) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const float ratio =
        static_cast<float>(levels[i]) * kRatioSteps / std::max(average[i], kDarkest);
    const bool counts = (watched[i] != 0) & (average[i] >= kDarkest);
    const std::int32_t bin = std::min(static_cast<std::int32_t>(ratio), kLastRatioBin);
    bins[i] = static_cast<std::uint16_t>(counts ? bin : kLastRatioBin + 1);
  }
}

VANTELO_VECTOR_CLONES
std::uint32_t countAtMost(const std::uint16_t* bins, std::size_t pixels, std::uint16_t bin) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    count += bins[i] <= bin ? 1U : 0U;
  }
  return count;
}

VANTELO_VECTOR_CLONES
void markChanges(const std::uint8_t* levels, const float* average, const float* deviation,
                 const std::uint8_t* watched, float ratio, std::size_t pixels,
                 std::uint8_t* changed) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const float expected = std::min(average[i] * ratio, 255.0F);
    const float difference = std::abs(static_cast<float>(levels[i]) - expected);
    const bool change =
        (watched[i] != 0) & (difference > std::max(kNoiseMultiple * deviation[i], kLeastChange));
    changed[i] = change ? 1 : 0;
  }
}

// A pixel's noise followed towards how far its level is from the background's expected one.
float followedNoise(float level, float average, float noise, float ratio) {
  const float expected = std::min(average * ratio, 255.0F);
  return noise + kDeviationRate * (std::abs(level - expected) - noise);
}

struct Learnt {
  float* average;
  float* deviation;
  std::uint8_t* changedFor;
};

VANTELO_VECTOR_CLONES
void relearn(const std::uint8_t* levels, const std::uint8_t* changed, float ratio,
             std::size_t pixels, Learnt model) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto level = static_cast<float>(levels[i]);
    const float was = model.average[i];
    const float noise = model.deviation[i];
    const float followed = followedNoise(level, was, noise, ratio);
    model.deviation[i] = changed[i] != 0 ? noise : followed;
    model.average[i] = was + kRelearnRate * (level - was);
    model.changedFor[i] = 0;
  }
}

// Changed pixels are not learnt, but counted, and absorbed when they have been changed long.
VANTELO_VECTOR_CLONES
void learnSettled(const std::uint8_t* levels, const std::uint8_t* changed, float ratio,
                  std::size_t pixels, Learnt model) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto level = static_cast<float>(levels[i]);
    const float was = model.average[i];
    const float noise = model.deviation[i];
    const bool change = changed[i] != 0;
    const auto heldFor = static_cast<std::uint8_t>(change ? model.changedFor[i] + 1 : 0);
    const bool absorbed = heldFor >= kAbsorbAfter;
    model.changedFor[i] = absorbed ? 0 : heldFor;
    const float followed = followedNoise(level, was, noise, ratio);
    const float followedAverage = was + kSettledRate * (level - was);
    const float settledAverage = change ? was : followedAverage;
    model.deviation[i] = change ? noise : followed;
    // Only a changed pixel is absorbed.
    model.average[i] = absorbed ? level : settledAverage;
  }
}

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

// The ratios are binned in a pass of their own, which runs on vectors (a pixel too dark for a
// ratio is divided by the darkest level all the same and binned beyond the histogram); the
// counting cannot, and spreads over interleaved histograms so that a picture whose ratios fall
// into one bin does not wait on each increment.
// The median's bin is the lowest with at least half the counted pixels at or below it. It is
// bracketed from the last picture's bin, which it seldom leaves, by steps that double, and the
// bracket then halved; each step counts the pixels at or below a bin in a loop that runs on
// vectors. A few such counts cost less than one histogram, whose increments cannot run on
// vectors and wait on each other.
float BackgroundModel::brightnessRatio(const GreyImage& picture,
                                       std::span<const std::uint8_t> watched) {
  const std::size_t pixels = picture.size();
  ratioBins_.resize(pixels);
  binRatios(picture.pixels.data(), average_.data(), watched.data(), pixels, ratioBins_.data());
  const auto countUpTo = [this, pixels](std::int32_t bin) {
    return countAtMost(ratioBins_.data(), pixels, static_cast<std::uint16_t>(bin));
  };
  const std::uint32_t counted = countUpTo(kLastRatioBin);
  if (counted == 0) {
    return 1.0F;
  }
  const auto halfUpTo = [&countUpTo, counted](std::int32_t bin) {
    return 2 * countUpTo(bin) >= counted;
  };
  // The bin is in [low, high]: halfUpTo(high) holds, halfUpTo(low - 1) does not.
  const std::int32_t last =
      std::clamp(static_cast<std::int32_t>(ratio_ * kRatioSteps), 0, kLastRatioBin);
  std::int32_t low = 0;
  std::int32_t high = kLastRatioBin;
  if (halfUpTo(last)) {
    high = last;
    for (std::int32_t step = 1; high > 0; step *= 2) {
      const std::int32_t probe = std::max(high - step, 0);
      if (!halfUpTo(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  } else {
    low = last + 1;
    for (std::int32_t step = 1;; step *= 2) {
      const std::int32_t probe = std::min(low + step - 1, kLastRatioBin);
      if (halfUpTo(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  }
  while (low < high) {
    const std::int32_t middle = (low + high) / 2;
    if (halfUpTo(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return (static_cast<float>(low) + 0.5F) / kRatioSteps;
}

std::size_t BackgroundModel::compare(const GreyImage& picture,
                                     std::span<const std::uint8_t> watched) {
  ratio_ = brightnessRatio(picture, watched);
  markChanges(picture.pixels.data(), average_.data(), deviation_.data(), watched.data(), ratio_,
              picture.size(), changed_.data());
  return countMarked(changed_);
}

void BackgroundModel::learn(const GreyImage& picture, Pace pace) {
  const Learnt model{average_.data(), deviation_.data(), changedFor_.data()};
  if (pace == Pace::Relearning) {
    relearn(picture.pixels.data(), changed_.data(), ratio_, picture.size(), model);
  } else {
    learnSettled(picture.pixels.data(), changed_.data(), ratio_, picture.size(), model);
  }
}

VANTELO_VECTOR_CLONES
std::size_t countMarked(std::span<const std::uint8_t> marks) {
  // Summed in 32 bits, which vectorises where a sum in size_t would not as well; a picture of
  // 4 G pixels is far beyond the detector's.
  std::uint32_t count = 0;
  for (const std::uint8_t mark : marks) {
    count += mark;
  }
  return count;
}

} // namespace vantelo::motion
