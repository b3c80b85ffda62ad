#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "korrin32.h"

/// A capture session on a virtual driver list: the engine started, an image buffer, a capture
/// window connected to driver `driver` of `drivers` (a KORRIN32_DRIVERS value), the callbacks
/// installed. Closed at the end.
class CaptureSession {
public:
  explicit CaptureSession(const std::string& drivers, int32_t driver = 0,
                          int32_t bufferSize = 230400, int32_t width = 160, int32_t height = 120) {
    static const int32_t started = StartServer();
    (void)started;
    setDrivers(drivers);
    MIPTVInitImageBuf(bufferSize);
    window = MIPTVCreateCaptureWindow(0, 0, width, height, 0, 10);
    connected = MIPTVDriverConnect(window, driver, &capabilities);
    initResult = MIPTVInitCapture(0, 0);
  }
  ~CaptureSession() { MIPTVCloseCapture(window); }
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  /// Sets the driver list and enumerates it again (enumeration re-reads it at index 0).
  static void setDrivers(const std::string& drivers) {
    setenv("KORRIN32_DRIVERS", drivers.c_str(), 1);
    char name[80];
    char version[80];
    MIPTGetVideoDriverDesc(0, name, version);
  }

  /// Grabs a frame and copies it out. @return the frame's bytes (empty when none fitted).
  std::vector<uint8_t> grab() const {
    MIPTVGrabFrame(window);
    std::vector<uint8_t> frame(kLargestFrame);
    frame.resize(static_cast<std::size_t>(MIPTVGetImage(frame.data(), kLargestFrame)));
    return frame;
  }

  /// The bytes of the largest frame a virtual camera delivers: 3840 x 2160 24-bit pixels.
  static constexpr int32_t kLargestFrame = 3840 * 2160 * 3;

  int32_t window = 0;
  int32_t capabilities = -1;
  int32_t connected = 0;
  int32_t initResult = 0;
};
