#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "korrin32.h"
#include "platform/camera_mode.h"
#include "platform/video_format.h"

namespace korrin::platform {

/// One delivered frame: the bytes stay the driver's and are valid until its next grab.
struct Frame {
  std::span<const std::uint8_t> bytes;
  std::uint32_t timeCaptured = 0; ///< milliseconds since the driver was connected
};

/// Milliseconds from `start` to now, as a frame's capture time.
inline std::uint32_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
}

/// How a driver control takes its value.
enum class ControlKind : std::int32_t {
  Integer = 1, ///< a number from minimum to maximum in steps
  Boolean = 2, ///< 0 or 1
  Menu = 3,    ///< one of the named items minimum..maximum
};

/// A setting of the picture a driver offers its dialogs (brightness, contrast, a pattern ...).
struct DriverControl {
  std::int32_t id = 0;
  ControlKind kind = ControlKind::Integer;
  std::string name;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t step = 1;
  std::int32_t defaultValue = 0;
  std::int32_t value = 0;
  /// For a menu: the name of item minimum + i; an empty name marks a value the driver skips.
  std::vector<std::string> items;
};

/// A connected capture driver. A driver is used by one thread at a time (its capture window
/// serialises the host's grabs with its streaming thread).
class Driver {
public:
  virtual ~Driver() = default;
  Driver() = default;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  virtual const VideoFormat& format() const = 0;
  /// Captures one frame. @return false when the device delivered none (read error, unplugged).
  virtual bool grab(Frame& frame) = 0;
  /// Captures one frame and lends it to `use` for the call's length, read where the driver
  /// holds it where it can: a reader that only looks (the frame tap) need not pay the copy a grab
  /// makes so that its frame outlives the next one. By default it is a grab's frame.
  /// @return false when the device delivered none; `use` is not called then.
  virtual bool lend(const std::function<void(const Frame&)>& use) {
    Frame frame;
    if (!grab(frame)) {
      return false;
    }
    use(frame);
    return true;
  }
  virtual bool hasOverlay() const = 0;

  /// The formats the driver can switch to, the current one among them.
  virtual std::vector<VideoFormat> formats() const { return {format()}; }
  /// Switches to entry `index` of formats(). @return false when it cannot; the format stays.
  virtual bool selectFormat(std::size_t index) { return index == 0; }
  /// Every mode the driver streams; by default its formats at the default rate.
  virtual std::vector<CameraMode> modes() const {
    std::vector<CameraMode> list;
    for (const VideoFormat& format : formats()) {
      list.push_back({format, KORRIN32_MODE_DEFAULT_RATE});
    }
    return list;
  }
  /// Switches to `mode`, one of modes(). @return false when it cannot; the format stays.
  virtual bool selectMode(const CameraMode& mode) {
    const std::vector<VideoFormat> list = formats();
    const auto at = std::find(list.begin(), list.end(), mode.format);
    return at != list.end() && selectFormat(static_cast<std::size_t>(at - list.begin()));
  }
  /// The picture's controls, with their current values.
  virtual std::vector<DriverControl> controls() const { return {}; }
  /// Sets control `id` to `value`, effective from the next frame. @return false for an unknown
  /// control or a value the driver refuses.
  virtual bool setControl(std::int32_t id, std::int32_t value) {
    (void)id;
    (void)value;
    return false;
  }
};

/// A driver as enumeration lists it.
struct DriverEntry {
  std::string item; ///< its item of KORRIN32_DRIVERS: a device path or "virtual:NAME"
  std::string name;
  std::string version;
};

} // namespace korrin::platform
