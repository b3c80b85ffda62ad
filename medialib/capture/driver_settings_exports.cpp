// The driver's formats, modes and controls for the host's settings and driver dialogs, through
// the capture window.
#include "capture/session.h"
#include "korrin32.h"
#include "platform/camera_mode.h"
#include "platform/driver.h"
#include "platform/platform_types.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace capture = korrin::capture;
namespace platform = korrin::platform;

namespace {

// The window fills the local vector through the pointer in lParam, which works because the send
// returns only after the message is handled. A handle that is no window leaves the list empty.
std::vector<platform::VideoFormat> formatsOf(int32_t window) {
  std::vector<platform::VideoFormat> formats;
  capture::send(window, platform::KORRIN_CAP_GET_FORMATS, 0, capture::param(&formats));
  return formats;
}

std::vector<platform::CameraMode> modesOf(int32_t window) {
  std::vector<platform::CameraMode> modes;
  capture::send(window, platform::KORRIN_CAP_GET_MODES, 0, capture::param(&modes));
  return modes;
}

KORRIN32_FORMAT exported(const platform::VideoFormat& f) {
  return {f.width, f.height, f.bitCount, static_cast<int32_t>(f.compression)};
}

KORRIN32_MODE exported(const platform::CameraMode& m) {
  return {exported(m.format), static_cast<int32_t>(platform::pixelFormatOf(m.format)), m.frameRate};
}

/// The request the arguments name, or none when one is out of range.
std::optional<platform::ModeRequest> requestOf(int32_t width, int32_t height, int32_t pixels,
                                               int32_t frameRate) {
  // Zero for both sides asks for the largest size; 640 by 0 is neither that nor a usable size and
  // is refused.
  const bool largest = width == 0 && height == 0;
  const bool sized = width > 0 && height > 0 && width <= KORRIN32_MODE_MAX_WIDTH &&
                     height <= KORRIN32_MODE_MAX_HEIGHT;
  // KORRIN32_PIXELS_AUTO is the lowest value accepted and KORRIN32_PIXELS_OTHER the first one
  // refused, so the cast below sees only values in that range. A frame rate of 0 passes.
  if ((!largest && !sized) || pixels < KORRIN32_PIXELS_AUTO || pixels >= KORRIN32_PIXELS_OTHER ||
      frameRate < 0) {
    return std::nullopt;
  }
  return platform::ModeRequest{width, height, static_cast<platform::PixelFormat>(pixels),
                               frameRate};
}

std::vector<platform::DriverControl> controlsOf(int32_t window) {
  std::vector<platform::DriverControl> controls;
  capture::send(window, platform::KORRIN_CAP_GET_CONTROLS, 0, capture::param(&controls));
  return controls;
}

/// Copies `text` zero-terminated into `out` of `size` bytes, cut to fit.
void copyText(const std::string& text, char* out, std::size_t size) {
  // One byte is held back for the terminator: "Gamma" into 4 bytes becomes "Gam". The size must be
  // at least 1, or size - 1 wraps round to a huge count.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A null pointer or a capacity of 0 or less becomes an empty span, so the list exports then copy
// nothing and still answer the count.
template <typename T> std::span<T> outputs(T* out, int32_t capacity) {
  return out != nullptr && capacity > 0 ? std::span<T>(out, static_cast<std::size_t>(capacity))
                                        : std::span<T>();
}

} // namespace

extern "C" {

int32_t MIPTVDriverFormats(int32_t window, KORRIN32_FORMAT* formats, int32_t capacity) {
  const std::vector<platform::VideoFormat> found = formatsOf(window);
  const std::span<KORRIN32_FORMAT> out = outputs(formats, capacity);
  for (std::size_t i = 0; i < std::min(found.size(), out.size()); ++i) {
    out[i] = exported(found[i]);
  }
  // The number found, not the number copied: with 12 formats and room for 5, five are written and
  // 12 is returned, so the host can size its array and call again.
  return static_cast<int32_t>(found.size());
}

int32_t MIPTVDriverSetFormat(int32_t window, int32_t index) {
  // A negative index would turn into a huge unsigned one in the cast below.
  if (index < 0) {
    return 0;
  }
  return static_cast<int32_t>(
      capture::send(window, platform::KORRIN_CAP_SET_FORMAT, static_cast<std::uintptr_t>(index)));
}

int32_t MIPTVDriverModes(int32_t window, KORRIN32_MODE* modes, int32_t capacity) {
  const std::vector<platform::CameraMode> found = modesOf(window);
  const std::span<KORRIN32_MODE> out = outputs(modes, capacity);
  for (std::size_t i = 0; i < std::min(found.size(), out.size()); ++i) {
    out[i] = exported(found[i]);
  }
  return static_cast<int32_t>(found.size());
}

int32_t MIPTVDriverChooseMode(int32_t window, int32_t width, int32_t height, int32_t pixels,
                              int32_t frameRate, KORRIN32_MODE* chosen) {
  const std::optional<platform::ModeRequest> request = requestOf(width, height, pixels, frameRate);
  if (!request) {
    return KORRIN32_ERR_REFUSED;
  }
  // Asked first so that a window with no modes to offer gets a different error from a driver that
  // turns the request down.
  if (modesOf(window).empty()) {
    return KORRIN32_ERR_INVALID;
  }
  platform::ModeChoice choice{*request, {}};
  if (capture::send(window, platform::KORRIN_CAP_CHOOSE_MODE, 0, capture::param(&choice)) == 0) {
    return KORRIN32_ERR_DRIVER_REFUSED;
  }
  if (chosen != nullptr) {
    *chosen = exported(choice.chosen);
  }
  return platform::answersExactly(choice.chosen, *request) ? 0 : KORRIN32_MODE_NEAREST;
}

int32_t MIPTVDriverControls(int32_t window, KORRIN32_CONTROL* controls, int32_t capacity) {
  const std::vector<platform::DriverControl> found = controlsOf(window);
  const std::span<KORRIN32_CONTROL> out = outputs(controls, capacity);
  for (std::size_t i = 0; i < std::min(found.size(), out.size()); ++i) {
    const platform::DriverControl& c = found[i];
    out[i] = {
        c.id, static_cast<int32_t>(c.kind), c.minimum, c.maximum, c.step, c.defaultValue, c.value,
        {}};
    copyText(c.name, out[i].name, sizeof out[i].name);
  }
  return static_cast<int32_t>(found.size());
}

int32_t MIPTVDriverControlItem(int32_t window, int32_t id, int32_t value, char* name,
                               int32_t size) {
  if (name == nullptr || size <= 0) {
    return 0;
  }
  // Emptied up front so that each later failure leaves the host an empty string.
  name[0] = '\0';
  for (const platform::DriverControl& c : controlsOf(window)) {
    if (c.id != id || c.kind != platform::ControlKind::Menu || value < c.minimum ||
        value > c.maximum) {
      continue;
    }
    // Items are counted from the minimum: with a minimum of 1, value 3 reads items[2]. The range
    // test above keeps the index from going negative; the list must hold an entry for each value
    // up to the maximum.
    const std::string& item = c.items[static_cast<std::size_t>(value - c.minimum)];
    copyText(item, name, static_cast<std::size_t>(size));
    return item.empty() ? 0 : 1;
  }
  return 0;
}

int32_t MIPTVDriverSetControl(int32_t window, int32_t id, int32_t value) {
  // Passing through uint32_t stops a negative id from being sign-extended in a 64-bit wParam: -1
  // arrives as 0xFFFFFFFF.
  return static_cast<int32_t>(capture::send(window, platform::KORRIN_CAP_SET_CONTROL,
                                            static_cast<std::uintptr_t>(static_cast<uint32_t>(id)),
                                            value));
}

} // extern "C"
