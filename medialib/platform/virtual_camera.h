#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/driver.h"
#include "platform/test_pattern.h"

namespace korrin::platform {

/// A virtual camera of the table: its name after "virtual:", its readable name and its format.
struct VirtualCameraModel {
  std::string_view name;
  std::string_view driverName;
  VideoFormat format;
};

/// Prefix of a virtual camera's item in KORRIN32_DRIVERS.
inline constexpr std::string_view VirtualPrefix = "virtual:";
inline constexpr std::string_view VirtualCameraVersion = "Korrin32 virtual camera 1.0";

/// The model named `name`, or none.
const VirtualCameraModel* findVirtualCamera(std::string_view name);

/// A camera that draws the moving test pattern in its model's format.
class VirtualCamera final : public Driver {
public:
  explicit VirtualCamera(const VirtualCameraModel& model);

  const VideoFormat& format() const override { return model_.format; }
  bool grab(Frame& frame) override;
  bool hasOverlay() const override { return true; }
  std::vector<DriverControl> controls() const override;
  bool setControl(std::int32_t id, std::int32_t value) override;

  /// The ids of its two controls.
  static constexpr std::int32_t BrightnessControl = 1;
  static constexpr std::int32_t PatternControl = 2;

private:
  const VirtualCameraModel& model_;
  TestPattern pattern_;
  std::uint32_t frameNumber_ = 0;
  std::int32_t brightness_ = 0;
  PatternKind patternKind_ = PatternKind::ColourBars;
  std::chrono::steady_clock::time_point connected_;
};

} // namespace korrin::platform
