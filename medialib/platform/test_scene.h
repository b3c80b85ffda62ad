#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace korrin::platform {

/// What happens in a scripted scene of a virtual camera.
enum class SceneAction : std::int32_t {
  Still,    ///< nothing but sensor noise
  Crossing, ///< an object crosses the picture from left to right, again and again
  Light,    ///< a lamp beside the camera is switched on and off
  Daylight, ///< the light of the sky changes slowly, with clouds passing
  Masked,   ///< an object moves to and fro inside one area of the picture
  Shake,    ///< the camera shakes by one pixel
};

/// One named scene: its action and the few numbers that set it apart from its siblings.
struct SceneSpec {
  std::string_view name;
  SceneAction action;
  double noise;     ///< standard deviation of the sensor noise, in luma levels
  double speed = 0; ///< of the object, in picture widths per second
};

/// The scenes by name, as `virtual:...,scene=NAME` selects them.
[[nodiscard]] std::span<const SceneSpec> testScenes();
[[nodiscard]] std::optional<SceneSpec> findTestScene(std::string_view name);

/// Where the moving object stands, for tests that check what a detector saw.
struct SceneObject {
  Rect visible;        ///< the part inside the picture; empty when it is out of sight
  bool wholly = false; ///< the whole object is inside the picture
};

/// A scripted grey scene of any size: a still background of shapes and gradients, the scene's
/// action, and sensor noise. The same spec, size, seed, frame number and time always give the
/// same bytes.
///
/// A frame costs a pass over its luma and nothing more: the background and the noise are drawn
/// once, and each frame reads them at an offset of its own.
class TestScene {
public:
  TestScene(const SceneSpec& spec, std::int32_t width, std::int32_t height, std::uint64_t seed);

  /// Frame `number`, `seconds` into the scene, as packed YUYV (two bytes a pixel, rows top-down,
  /// no padding). False, and nothing written, unless `frame` holds width * height * 2 bytes.
  [[nodiscard]] bool renderYuyv(std::uint32_t number, double seconds,
                                std::span<std::uint8_t> frame) const;
  /// The same frame as a plane of luma alone (width * height bytes), as the Y plane of NV12 or an
  /// 8-bit grey frame. False, and nothing written, unless `plane` holds width * height bytes.
  [[nodiscard]] bool renderLuma(std::uint32_t number, double seconds,
                                std::span<std::uint8_t> plane) const;

  /// The object at `seconds`.
  [[nodiscard]] SceneObject object(double seconds) const;
  /// The area a mask must hide for the scene's object to be ignored (empty for scenes without one).
  [[nodiscard]] Rect maskedArea() const;

  [[nodiscard]] const SceneSpec& spec() const { return spec_; }
  [[nodiscard]] std::int32_t width() const { return width_; }
  [[nodiscard]] std::int32_t height() const { return height_; }

  /// Seconds between two entries of the crossing object, and the time of the first.
  static constexpr double CrossingPeriod = 40.0;
  static constexpr double FirstCrossing = 5.0;

private:
  // What differs from frame to frame.
  struct FrameLook {
    std::uint32_t number = 0;
    std::int32_t shiftX = 0;
    std::int32_t shiftY = 0;
    bool lampOn = false;
    std::uint16_t exposure = 128; ///< 128 as drawn
    Rect object;
  };
  [[nodiscard]] FrameLook look(std::uint32_t number, double seconds) const;
  void renderRow(const FrameLook& look, std::int32_t y, std::uint8_t* row) const;
  [[nodiscard]] Rect objectRect(double seconds) const;
  [[nodiscard]] std::int32_t lightGain(double seconds) const;

  SceneSpec spec_;
  std::int32_t width_;
  std::int32_t height_;
  std::uint64_t seed_;
  std::int32_t objectWidth_;
  std::int32_t objectHeight_;
  std::vector<std::uint8_t> background_; ///< (width + 2) x (height + 2): room to shake
  std::vector<std::uint8_t> lampGain_;   ///< per pixel, 128 = as it is; Light scenes only
  std::vector<std::int8_t> noise_;       ///< a long run of noise that rows read at offsets
};

} // namespace korrin::platform
