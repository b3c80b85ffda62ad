#include "platform/test_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace korrin::platform {
namespace {

constexpr std::array kScenes = {
    SceneSpec{"noise-low", SceneAction::Still, 1.0},
    SceneSpec{"noise-medium", SceneAction::Still, 4.0},
    SceneSpec{"noise-high", SceneAction::Still, 10.0},
    SceneSpec{"object-slow", SceneAction::Crossing, 2.0, 0.04},
    SceneSpec{"object-medium", SceneAction::Crossing, 2.0, 0.2},
    SceneSpec{"object-fast", SceneAction::Crossing, 2.0, 1.0},
    SceneSpec{"light", SceneAction::Light, 2.0},
    SceneSpec{"daylight", SceneAction::Daylight, 2.0},
    SceneSpec{"masked", SceneAction::Masked, 2.0, 0.15},
    SceneSpec{"shake", SceneAction::Shake, 2.0},
};

// The object is a bright box of a bit more than 2% of the picture; the background stays darker
// than it everywhere, so every pixel it covers changes by far more than the noise.
constexpr double kObjectWidth = 0.12;
constexpr double kObjectHeight = 0.18;
constexpr double kObjectRow = 0.55;
constexpr int kObjectLevel = 230;
constexpr Rect kNoArea{};

// The masked scene's object moves inside this area (fractions of the picture), kept a margin
// away from its edges.
constexpr double kMaskLeft = 0.55;
constexpr double kMaskTop = 0.10;
constexpr double kMaskWidth = 0.40;
constexpr double kMaskHeight = 0.35;
constexpr double kMaskMargin = 0.03;

// The lamp is switched on for this long, then off for as long. The camera's exposure answers a
// switch over a second, pulling the picture back towards its old brightness by this share.
constexpr double kLampPeriod = 15.0;
constexpr double kExposureSettle = 1.0;
constexpr double kExposureCorrection = 0.2;
constexpr double kLampStrength = 0.9;

// Daylight: a slow swing of the whole picture, with a cloud dimming it every so often.
constexpr double kDaylightPeriod = 600.0;
constexpr double kDaylightSwing = 0.35;
constexpr double kCloudPeriod = 50.0;
constexpr double kCloudLength = 6.0;
constexpr double kCloudDepth = 0.2;

constexpr std::size_t kNoiseLength = std::size_t{1} << 16; // stays in the cache
// Gains are fixed point with this one, small enough that a level times a gain, and a gain times
// a gain, fit 16 bits: the row loops then run 8 or 16 pixels at a time.
constexpr std::uint16_t kFixedOne = 128;
constexpr unsigned kFixedShift = 7;

// splitmix64: small, fast and the same on every machine, unlike the standard distributions.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31U);
}

class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return mix(state_++); }
  double unit() { return static_cast<double>(next() >> 11U) * 0x1.0p-53; }
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }

private:
  std::uint64_t state_;
};

template <typename Level> std::uint8_t clampByte(Level value) {
  return static_cast<std::uint8_t>(std::clamp<Level>(value, 0, 255));
}

std::size_t index(std::int32_t x, std::int32_t y, std::int32_t width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// Gradients, a soft ripple and boxes of many greys with hard edges, all darker than the object.
std::vector<std::uint8_t> drawBackground(std::int32_t width, std::int32_t height,
                                         std::uint64_t seed) {
  const std::int32_t paddedWidth = width + 2;
  const std::int32_t paddedHeight = height + 2;
  std::vector<std::uint8_t> image(index(0, paddedHeight, paddedWidth));
  for (std::int32_t y = 0; y < paddedHeight; ++y) {
    const double fy = static_cast<double>(y) / paddedHeight;
    for (std::int32_t x = 0; x < paddedWidth; ++x) {
      const double fx = static_cast<double>(x) / paddedWidth;
      const double ripple = 10.0 * std::sin(2 * std::numbers::pi * 3 * fx) *
                            std::sin(2 * std::numbers::pi * 2.5 * fy);
      image[index(x, y, paddedWidth)] =
          clampByte(static_cast<int>(50 + 60 * fy + 20 * fx + ripple));
    }
  }
  Random random(seed);
  constexpr int kBoxes = 14;
  for (int box = 0; box < kBoxes; ++box) {
    const std::int32_t boxWidth = random.between(width / 14, width / 5);
    const std::int32_t boxHeight = random.between(height / 10, height / 4);
    const std::int32_t left = random.between(0, paddedWidth - boxWidth);
    const std::int32_t top = random.between(0, paddedHeight - boxHeight);
    const auto level = static_cast<std::uint8_t>(random.between(20, 150));
    for (std::int32_t y = top; y < top + boxHeight; ++y) {
      std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(index(left, y, paddedWidth)),
                  boxWidth, level);
    }
  }
  return image;
}

// Brighter near the lamp (top left), weaker far from it: the change is over the whole picture
// but not the same everywhere, as a real lamp's.
std::vector<std::uint8_t> drawLamp(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> gain(index(0, height, width));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const double dx = static_cast<double>(x) / width - 0.2;
      const double dy = static_cast<double>(y) / height - 0.3;
      const double reach = 1.0 / (1.0 + (dx * dx + dy * dy) / 0.25);
      gain[index(x, y, width)] =
          static_cast<std::uint8_t>(kFixedOne * (1.0 + kLampStrength * reach));
    }
  }
  return gain;
}

std::vector<std::int8_t> drawNoise(double deviation, std::uint64_t seed) {
  std::vector<std::int8_t> noise(kNoiseLength);
  if (deviation <= 0) {
    return noise;
  }
  Random random(seed ^ 0x6e6f697365ULL);
  for (auto& sample : noise) {
    // Box-Muller; the first draw is kept away from zero for the logarithm.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - random.unit()));
    const double value = deviation * radius * std::cos(2 * std::numbers::pi * random.unit());
    sample = static_cast<std::int8_t>(std::clamp(std::lround(value), -127L, 127L));
  }
  return noise;
}

double raisedCosine(double phase) {
  return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase);
}

} // namespace

std::span<const SceneSpec> testScenes() {
  return kScenes;
}

std::optional<SceneSpec> findTestScene(std::string_view name) {
  const auto* found = std::ranges::find(kScenes, name, &SceneSpec::name);
  if (found == kScenes.end()) {
    return std::nullopt;
  }
  return *found;
}

TestScene::TestScene(const SceneSpec& spec, std::int32_t width, std::int32_t height,
                     std::uint64_t seed)
    : spec_(spec), width_(width), height_(height), seed_(seed),
      objectWidth_(static_cast<std::int32_t>(std::lround(kObjectWidth * width))),
      objectHeight_(static_cast<std::int32_t>(std::lround(kObjectHeight * height))),
      background_(drawBackground(width, height, seed)), noise_(drawNoise(spec.noise, seed)) {
  if (spec.action == SceneAction::Light) {
    lampGain_ = drawLamp(width, height);
  }
}

Rect TestScene::objectRect(double seconds) const {
  const double width = width_;
  const double height = height_;
  switch (spec_.action) {
  case SceneAction::Crossing: {
    const double since = seconds - FirstCrossing;
    if (since < 0) {
      return kNoArea;
    }
    const double left = -objectWidth_ + std::fmod(since, CrossingPeriod) * spec_.speed * width;
    return {static_cast<std::int32_t>(std::floor(left)),
            static_cast<std::int32_t>(kObjectRow * height), objectWidth_, objectHeight_};
  }
  case SceneAction::Masked: {
    const double travel = (kMaskWidth - 2 * kMaskMargin) * width - objectWidth_;
    const double period = 2 * travel / (spec_.speed * width);
    const double left = (kMaskLeft + kMaskMargin) * width + travel * raisedCosine(seconds / period);
    const double top = (kMaskTop + kMaskHeight / 2) * height - objectHeight_ / 2.0;
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), objectWidth_,
            objectHeight_};
  }
  default:
    return kNoArea;
  }
}

SceneObject TestScene::object(double seconds) const {
  const Rect whole = objectRect(seconds);
  const std::int32_t left = std::max(whole.x, 0);
  const std::int32_t top = std::max(whole.y, 0);
  const std::int32_t right = std::min(whole.x + whole.width, width_);
  const std::int32_t bottom = std::min(whole.y + whole.height, height_);
  if (right <= left || bottom <= top) {
    return {};
  }
  const Rect visible{left, top, right - left, bottom - top};
  return {visible, visible.width == whole.width && visible.height == whole.height};
}

Rect TestScene::maskedArea() const {
  if (spec_.action != SceneAction::Masked) {
    return kNoArea;
  }
  return {static_cast<std::int32_t>(kMaskLeft * width_),
          static_cast<std::int32_t>(kMaskTop * height_),
          static_cast<std::int32_t>(kMaskWidth * width_),
          static_cast<std::int32_t>(kMaskHeight * height_)};
}

// The exposure of the whole picture at `seconds`, kFixedOne as drawn.
std::int32_t TestScene::lightGain(double seconds) const {
  double gain = 1.0;
  if (spec_.action == SceneAction::Light) {
    const double sinceSwitch = std::fmod(seconds, kLampPeriod);
    const bool lampOn = std::fmod(seconds, 2 * kLampPeriod) >= kLampPeriod;
    // Right after a switch the exposure is still the old one; it then settles part of the way.
    const double settled = std::min(sinceSwitch / kExposureSettle, 1.0);
    if (lampOn) {
      gain = 1.0 - kExposureCorrection * settled;
    } else if (seconds >= kLampPeriod) {
      gain = 1.0 - kExposureCorrection * (1.0 - settled);
    }
  } else if (spec_.action == SceneAction::Daylight) {
    const double cloud = std::fmod(seconds, kCloudPeriod);
    const double dimming =
        cloud < kCloudLength ? kCloudDepth * raisedCosine(cloud / kCloudLength) : 0.0;
    gain = (1.0 + kDaylightSwing * std::sin(2 * std::numbers::pi * seconds / kDaylightPeriod)) *
           (1.0 - dimming);
  }
  return static_cast<std::int32_t>(std::lround(gain * kFixedOne));
}

TestScene::FrameLook TestScene::look(std::uint32_t number, double seconds) const {
  FrameLook look;
  if (spec_.action == SceneAction::Shake) {
    const std::uint64_t draw = mix(seed_ ^ (std::uint64_t{number} << 32U));
    look.shiftX = static_cast<std::int32_t>(draw % 3U) - 1;
    look.shiftY = static_cast<std::int32_t>((draw >> 8U) % 3U) - 1;
  }
  look.lampOn =
      spec_.action == SceneAction::Light && std::fmod(seconds, 2 * kLampPeriod) >= kLampPeriod;
  look.exposure = static_cast<std::uint16_t>(std::clamp(lightGain(seconds), 0, 255));
  look.object = object(seconds).visible;
  look.number = number;
  return look;
}

// One row of luma. The loops have no branches inside, so the compiler runs them on vectors: a
// frame of 1280 x 720 costs a few hundred microseconds.
void TestScene::renderRow(const FrameLook& look, std::int32_t y, std::uint8_t* row) const {
  const std::uint8_t* source =
      &background_[index(1 + look.shiftX, 1 + look.shiftY + y, width_ + 2)];
  const std::uint64_t draw = mix(seed_ + (std::uint64_t{look.number} << 24U) + std::uint64_t(y));
  const std::int8_t* noise = &noise_[draw % (kNoiseLength - static_cast<std::size_t>(width_))];
  const std::uint16_t exposure = look.exposure;
  const std::int32_t width = width_;
  if (look.lampOn) {
    const std::uint8_t* lamp = &lampGain_[index(0, y, width)];
    for (std::int32_t x = 0; x < width; ++x) {
      const auto gain = static_cast<std::uint16_t>((lamp[x] * exposure) >> kFixedShift);
      const auto level = static_cast<std::int16_t>((source[x] * gain) >> kFixedShift);
      row[x] = clampByte(level + noise[x]);
    }
  } else if (exposure != kFixedOne) {
    for (std::int32_t x = 0; x < width; ++x) {
      const auto level = static_cast<std::int16_t>((source[x] * exposure) >> kFixedShift);
      row[x] = clampByte(level + noise[x]);
    }
  } else {
    // Most frames: the background as drawn, noise added in 16 lanes at once.
    for (std::int32_t x = 0; x < width; ++x) {
      row[x] = clampByte(static_cast<std::int16_t>(source[x]) + noise[x]);
    }
  }
  const Rect& object = look.object;
  if (y >= object.y && y < object.y + object.height) {
    const auto level = static_cast<std::int32_t>((kObjectLevel * exposure) >> kFixedShift);
    for (std::int32_t x = object.x; x < object.x + object.width; ++x) {
      row[x] = clampByte(level + noise[x]);
    }
  }
}

bool TestScene::renderYuyv(std::uint32_t number, double seconds,
                           std::span<std::uint8_t> frame) const {
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 2;
  if (frame.size() != rowBytes * static_cast<std::size_t>(height_)) {
    return false;
  }
  const FrameLook frameLook = look(number, seconds);
  std::vector<std::uint8_t> luma(static_cast<std::size_t>(width_));
  constexpr std::uint8_t kNeutralChroma = 128;
  for (std::int32_t y = 0; y < height_; ++y) {
    renderRow(frameLook, y, luma.data());
    std::uint8_t* out = &frame[static_cast<std::size_t>(y) * rowBytes];
    for (std::size_t x = 0; x < luma.size(); ++x) {
      out[2 * x] = luma[x];
      out[2 * x + 1] = kNeutralChroma;
    }
  }
  return true;
}

bool TestScene::renderLuma(std::uint32_t number, double seconds,
                           std::span<std::uint8_t> plane) const {
  if (plane.size() != index(0, height_, width_)) {
    return false;
  }
  const FrameLook frameLook = look(number, seconds);
  for (std::int32_t y = 0; y < height_; ++y) {
    renderRow(frameLook, y, &plane[index(0, y, width_)]);
  }
  return true;
}

} // namespace korrin::platform
