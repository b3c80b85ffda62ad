#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver.h"
#include "platform/scene_frames.h"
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

/// The option of an item that shows a scripted scene instead of the pattern:
/// "virtual:yuyv-1280x720,scene=object-medium".
inline constexpr std::string_view SceneOption = ",scene=";

/// The option of an MJPEG item whose every Nth frame is cut in half, as a camera losing packets
/// on its bus sends it: "virtual:mjpeg-1280x720,corrupt=2".
inline constexpr std::string_view CorruptOption = ",corrupt=";

/// The option of an item that draws its first N frames once and then hands them out again in a
/// loop, so that a grab costs the copy out of a driver's buffer as a real camera's does, not the
/// drawing (and compressing) a real camera does in its own hardware: "virtual:mjpeg-1280x720,
/// replay=10".
inline constexpr std::string_view ReplayOption = ",replay=";

/// Every option an item may carry after its model, each after a comma.
inline constexpr std::string_view VirtualOptions[] = {SceneOption, CorruptOption, ReplayOption};

/// The most memory a camera keeps replayed frames in, counted at the largest its frames may take;
/// a replay of more frames than fit is refused.
inline constexpr std::size_t ReplayBudgetBytes = std::size_t{64} << 20;

/// A virtual camera as its item names it: a model, the scene it shows if any, how often it sends
/// a corrupt frame (0: never) and how many frames it replays (0: every frame drawn afresh).
struct VirtualCameraChoice {
  const VirtualCameraModel* model = nullptr;
  std::optional<SceneSpec> scene;
  std::uint32_t corruptEvery = 0;
  std::uint32_t replayFrames = 0;
};

/// The camera that `name` (an item after "virtual:") names, or none: an unknown model, option or
/// scene, a scene in a format that cannot carry it, corrupt frames of another format than MJPEG,
/// a replay of no frames or of more than ReplayBudgetBytes hold.
std::optional<VirtualCameraChoice> findVirtualCamera(std::string_view name);

/// The readable name of a chosen camera: the model's, and the scene's after it.
std::string virtualCameraName(const VirtualCameraChoice& choice);

/// A camera that draws the moving test pattern, or a scripted scene, in its model's format; with a
/// replay, each of the first N frames is drawn when it is first grabbed and kept, and frame N + k
/// is a copy of frame k.
class VirtualCamera final : public Driver {
public:
  explicit VirtualCamera(const VirtualCameraChoice& choice);

  const VideoFormat& format() const override { return model_.format; }
  bool grab(Frame& frame) override;
  bool lend(const std::function<void(const Frame&)>& use) override;
  bool hasOverlay() const override { return true; }
  std::vector<DriverControl> controls() const override;
  bool setControl(std::int32_t id, std::int32_t value) override;

  /// The ids of its two controls.
  static constexpr std::int32_t BrightnessControl = 1;
  static constexpr std::int32_t PatternControl = 2;

private:
  std::span<const std::uint8_t> render(std::uint32_t number, std::uint32_t timeCaptured);
  /// The next frame; a replayed one copied out of the kept frames, or not.
  Frame next(bool copied);

  const VirtualCameraModel& model_;
  TestPattern pattern_;
  std::optional<SceneFrames> scene_;
  std::uint32_t corruptEvery_;
  std::vector<std::vector<std::uint8_t>> replay_; ///< kept frames, empty until first drawn
  std::vector<std::uint8_t> delivered_;           ///< where a replayed frame is copied to
  std::uint32_t frameNumber_ = 0;
  std::int32_t brightness_ = 0;
  PatternKind patternKind_ = PatternKind::ColourBars;
  std::chrono::steady_clock::time_point connected_;
};

} // namespace korrin::platform
