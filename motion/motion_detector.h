#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "motion/background_model.h"
#include "motion/grey_image.h"

namespace vantelo::motion {

struct MotionSettings {
  double threshold = 0.01;                    ///< share of the picture that must change
  std::chrono::milliseconds minimumGap{2000}; ///< between two events
};

/// What the detector made of one analysed picture.
struct Analysis {
  double changedShare = 0;   ///< of the picture, after isolated changes were removed
  bool event = false;        ///< motion, and the minimum gap since the last event has passed
  bool globalChange = false; ///< most of the picture changed at once: light, not motion
  bool learning = false;     ///< the background is (re)learning; no event can happen
};

/// Motion on a camera's stream, on the small grey pictures `FrameSampler` makes.
///
/// A picture's changed pixels (`BackgroundModel`) lose those that are not part of a patch (one
/// erosion: a pixel stays changed only when its four neighbours changed too, which also removes
/// the thin lines a shaking camera makes along edges). Motion is the changed share at or above
/// the threshold on two analysed pictures in a row. A change over most of the watched picture
/// at once is a light switched or the exposure jumping: the background relearns for a moment
/// and nothing counts until it has.
class MotionDetector {
public:
  explicit MotionDetector(MotionSettings settings, GreyImage mask = {});

  /// Whether a frame at `now` is to be analysed: at most 10 a second are.
  [[nodiscard]] bool due(std::chrono::milliseconds now) const;
  [[nodiscard]] Analysis analyse(const GreyImage& picture, std::chrono::milliseconds now);

  /// The least time between analysed frames; frames that come sooner are skipped.
  static constexpr std::chrono::milliseconds AnalysedInterval{100};

private:
  /// How many changed pixels are left after one erosion.
  [[nodiscard]] std::size_t erode(const GreyImage& picture) const;
  void restart(const GreyImage& picture, std::chrono::milliseconds now);

  MotionSettings settings_;
  GreyImage mask_;
  BackgroundModel background_;
  std::vector<std::uint8_t> watched_;
  std::size_t watchedCount_ = 0;
  std::optional<std::chrono::milliseconds> lastAnalysed_;
  std::optional<std::chrono::milliseconds> lastEvent_;
  std::chrono::milliseconds learningUntil_{0};
  std::int32_t framesOverThreshold_ = 0;
};

} // namespace vantelo::motion
