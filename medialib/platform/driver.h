#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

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
  virtual bool hasOverlay() const = 0;
};

/// A driver as enumeration lists it.
struct DriverEntry {
  std::string item; ///< its item of KORRIN32_DRIVERS: a device path or "virtual:NAME"
  std::string name;
  std::string version;
};

} // namespace korrin::platform
