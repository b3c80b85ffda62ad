#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "motion/grey_image.h"

namespace vantelo::motion {

/// How fast the background follows the picture.
enum class Pace : std::int32_t {
  Settled,    ///< unchanged pixels follow slowly, changed ones not at all
  Relearning, ///< every pixel follows fast: after a global change and at the start
};

/// What the camera sees when nothing happens: per pixel a running average and its own noise
/// (the running mean of the pixel's absolute difference from it). A pixel has changed when it
/// differs from its average by more than a multiple of its noise, after the whole picture's
/// brightness has been matched to the background's (so daylight, clouds and the camera's
/// exposure do not count by themselves).
///
/// Changed pixels are not learnt, so a slow object leaves no trail; one that stays changed for
/// long (a parked car) is taken into the background at once when that time has run out.
class BackgroundModel {
public:
  /// Starts from `picture` as the background, with a guess at the noise.
  void start(const GreyImage& picture);
  /// Whether the model was started on a picture of this size.
  [[nodiscard]] bool fits(const GreyImage& picture) const;

  /// Compares `picture` with the background where `watched` is 1 and returns how many pixels
  /// changed; `changed()` marks them.
  [[nodiscard]] std::size_t compare(const GreyImage& picture,
                                    std::span<const std::uint8_t> watched);
  [[nodiscard]] std::span<const std::uint8_t> changed() const { return changed_; }

  /// Takes `picture`, the last one compared, into the background.
  void learn(const GreyImage& picture, Pace pace);

private:
  [[nodiscard]] float brightnessRatio(const GreyImage& picture,
                                      std::span<const std::uint8_t> watched);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  float ratio_ = 1.0F; ///< of the last picture compared to the background
  std::vector<float> average_;
  std::vector<float> deviation_;
  std::vector<std::uint8_t> changed_;
  std::vector<std::uint8_t> changedFor_; ///< analysed frames each pixel has been changed
  std::vector<std::uint16_t> ratioBins_; ///< the last picture's brightness ratios, binned
};

/// How many of `marks` (each 0 or 1) are 1.
[[nodiscard]] std::size_t countMarked(std::span<const std::uint8_t> marks);

} // namespace vantelo::motion
