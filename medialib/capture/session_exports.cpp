/*
 * Exports a C interface over a capture window: it creates the window, connects a driver, reports
 * the driver's capabilities, name and video format, and installs or clears the callbacks. Window
 * calls mostly become a message handed to capture::send, with the result narrowed to 32 bits. The
 * session remembers the window created last, and MIPTVInitCapture takes that one instead of a
 * handle from its caller, so a window has to be created and connected first. Driver descriptions
 * come from the registry and need no window.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "capture/callbacks.h"
#include "capture/image_buffer.h"
#include "capture/session.h"
#include "korrin32.h"
#include "platform/dispatch.h"
#include "platform/driver_registry.h"
#include "platform/platform_types.h"
#include "platform/window_table.h"

namespace capture = korrin::capture;
namespace platform = korrin::platform;
using platform::WM_CAP_DRIVER_CONNECT;
using platform::WM_CAP_DRIVER_DISCONNECT;
using platform::WM_CAP_DRIVER_GET_CAPS;
using platform::WM_CAP_DRIVER_GET_NAME;
using platform::WM_CAP_GET_VIDEOFORMAT;
using platform::WM_CAP_SET_CALLBACK_ERROR;
using platform::WM_CAP_SET_CALLBACK_FRAME;
using platform::WM_CAP_SET_CALLBACK_STATUS;
using platform::WM_CAP_SET_CALLBACK_VIDEOSTREAM;
using platform::WM_CAP_STOP;

namespace {

constexpr std::size_t kDescriptionSize = 80;

platform::CAPDRIVERCAPS DriverCaps{};

// Room for the largest format a driver describes: the header and a 256-entry colour table.
union {
  platform::BITMAPINFOHEADER header;
  // With a 40-byte header and 4-byte colours this is 40 + 256 * 4 = 1064 bytes, which an 8-bit
  // grey format fills completely.
  std::uint8_t bytes[sizeof(platform::BITMAPINFOHEADER) + 256 * sizeof(platform::RGBQUAD)];
} VideoFormat{};

void put(int32_t* out, int32_t value) {
  if (out != nullptr) {
    *out = value;
  }
}

/// Writes exactly 80 bytes: the text, cut to fit with its terminating zero, then zeros.
void putDescription(char* out, const std::string& text) {
  // Starts as zeros, so whatever the text does not cover is zero; at most 79 characters are
  // copied, which leaves byte 79 as the terminator.
  std::array<char, kDescriptionSize> area{};
  std::memcpy(area.data(), text.data(), std::min(text.size(), kDescriptionSize - 1));
  if (out != nullptr) {
    std::memcpy(out, area.data(), area.size());
  }
}

template <typename F> std::intptr_t callbackParam(F* callback) {
  return reinterpret_cast<std::intptr_t>(callback);
}

} // namespace

extern "C" {

int32_t MIPTVCreateCaptureWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t parent, int32_t id) {
  const int32_t window =
      platform::createWindow(platform::WindowKind::Capture, {x, y, width, height}, parent, id,
                             platform::CaptureWindowTitle);
  capture::setCaptureWindow(window); // a failed creation leaves the session without a window
  return window;
}

int32_t MIPTVDriverConnect(int32_t window, int32_t driver, int32_t* capabilities) {
  // Cast directly, a negative index would turn into a huge unsigned one, so MaxDrivers is sent in
  // its place; the tests expect -1 to be refused.
  const std::uintptr_t index =
      driver < 0 ? platform::MaxDrivers : static_cast<std::uintptr_t>(driver);
  const auto result = static_cast<int32_t>(capture::send(window, WM_CAP_DRIVER_CONNECT, index));
  // A refused connection returns before put, so the caller's capabilities word keeps its old
  // value.
  if (result == 0) {
    return 0;
  }
  capture::send(window, WM_CAP_DRIVER_GET_CAPS, sizeof DriverCaps, capture::param(&DriverCaps));
  struct CapsBit {
    int32_t platform::CAPDRIVERCAPS::*field;
    int32_t bit;
  };
  // Pairs a flag of the driver with its bit in the word; a driver with the overlay and the video
  // source dialog alone gives 5.
  static constexpr CapsBit bits[] = {
      {&platform::CAPDRIVERCAPS::fHasOverlay, KORRIN32_CAPS_OVERLAY},
      {&platform::CAPDRIVERCAPS::fHasDlgVideoFormat, KORRIN32_CAPS_DLG_VIDEOFORMAT},
      {&platform::CAPDRIVERCAPS::fHasDlgVideoSource, KORRIN32_CAPS_DLG_VIDEOSOURCE},
      {&platform::CAPDRIVERCAPS::fHasDlgVideoDisplay, KORRIN32_CAPS_DLG_VIDEODISPLAY},
  };
  int32_t word = 0;
  for (const CapsBit& b : bits) {
    word |= DriverCaps.*b.field != 0 ? b.bit : 0;
  }
  put(capabilities, word);
  return result;
}

int32_t MIPTVDriverDisconnect(int32_t window) {
  return static_cast<int32_t>(capture::send(window, WM_CAP_DRIVER_DISCONNECT));
}

int32_t MIPTVDriverGetName(int32_t window, char* name, int32_t size) {
  // The size is sent unsigned, so a negative one would pass for a huge buffer.
  if (size <= 0) {
    return 0;
  }
  return static_cast<int32_t>(capture::send(
      window, WM_CAP_DRIVER_GET_NAME, static_cast<std::uintptr_t>(size), capture::param(name)));
}

int32_t MIPTGetVideoDriverDesc(int32_t driver, char* name, char* version) {
  // Only the low 16 bits select: 0x10001 means entry 1, and 0x10000 means entry 0 and refreshes
  // the list too.
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(driver) & 0xFFFFU);
  auto& registry = platform::DriverRegistry::instance();
  if (index == 0) {
    registry.refresh(); // enumeration starts at 0: cameras plugged in since are seen
  }
  const auto entry = registry.entry(index);
  // Without an entry both areas are still written, as 80 zeros each, so a caller never reads stale
  // text.
  putDescription(name, entry ? entry->name : std::string());
  putDescription(version, entry ? entry->version : std::string());
  return entry ? 1 : 0;
}

int32_t GetVidDevHW(int32_t window, int32_t* width, int32_t* height, int32_t* bitCount,
                    int32_t* compression) {
  // The first request carries no buffer and yields the format's size; the second copies at most
  // what the static buffer holds. If nothing is copied, as for window 0, the fields handed out
  // below are those of the last successful query.
  const auto size = static_cast<std::uintptr_t>(capture::send(window, WM_CAP_GET_VIDEOFORMAT));
  const auto result = static_cast<int32_t>(capture::send(window, WM_CAP_GET_VIDEOFORMAT,
                                                         std::min(size, sizeof VideoFormat.bytes),
                                                         capture::param(VideoFormat.bytes)));
  put(width, VideoFormat.header.biWidth);
  put(height, VideoFormat.header.biHeight);
  put(bitCount, VideoFormat.header.biBitCount);
  put(compression, static_cast<int32_t>(VideoFormat.header.biCompression));
  return result;
}

int32_t MIPTVInitCapture(int32_t, int32_t) {
  const int32_t window = capture::captureWindow();
  capture::send(window, WM_CAP_SET_CALLBACK_ERROR, 0, callbackParam(&capture::ErrorCallback));
  capture::send(window, WM_CAP_SET_CALLBACK_STATUS, 0, callbackParam(&capture::StatusCallback));
  // These two installs decide the result, unlike the error and status ones above. If the frame
  // callback is refused, the stream callback is not tried.
  if (capture::send(window, WM_CAP_SET_CALLBACK_FRAME, 0, callbackParam(&capture::FrameCallback)) ==
          0 ||
      capture::send(window, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0,
                    callbackParam(&capture::StreamCallback)) == 0) {
    return KORRIN32_ERR_INVALID;
  }
  // Reached only with both callbacks in place, so a failed call leaves the frame count alone.
  capture::restartFrameCounter();
  return 0;
}

int32_t MIPTVCloseCapture(int32_t window) {
  // Capture stops before the callbacks go, and the window is destroyed last because the messages
  // before it are still addressed to it.
  capture::send(window, WM_CAP_STOP);
  const int32_t own = capture::captureWindow();
  for (const uint32_t message : {WM_CAP_SET_CALLBACK_ERROR, WM_CAP_SET_CALLBACK_STATUS,
                                 WM_CAP_SET_CALLBACK_FRAME, WM_CAP_SET_CALLBACK_VIDEOSTREAM}) {
    capture::send(own, message);
  }
  platform::destroyWindow(own);
  platform::rescheduleFrames();
  return 0;
}

} // extern "C"
