/*
 * The C entry points of the platform layer, each forwarding to the C++ function that does the
 * work. They turn results into plain integers, 1 or 0 for booleans, and check the caller's
 * pointers where they write through them.
 */
#include <algorithm>
#include <span>

#include "korrin32.h"
#include "platform/dialog_provider.h"
#include "platform/dispatch.h"
#include "platform/gdi.h"
#include "platform/platform_version.h"
#include "platform/window_table.h"

namespace platform = korrin::platform;

extern "C" {

int32_t MIPTPlatformDispatchFd(void) {
  return platform::dispatchFd();
}

int32_t MIPTPlatformDispatch(void) {
  return platform::dispatch();
}

int32_t MIPTCreateWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parent) {
  return platform::createWindow(platform::WindowKind::Plain, {x, y, width, height}, parent, 0, "");
}

int32_t MIPTDestroyWindow(int32_t window) {
  const bool destroyed = platform::destroyWindow(window);
  // The timer may have been armed for the window just destroyed, so it is set again from the
  // windows that remain.
  platform::rescheduleFrames();
  return destroyed ? 1 : 0;
}

int32_t MIPTIsWindow(int32_t window) {
  return platform::findWindow(window) ? 1 : 0;
}

int32_t MIPTGetDC(int32_t window) {
  return platform::getDC(window);
}

int32_t MIPTGetWindowSurface(int32_t window, uint8_t* destination, int32_t maximum, int32_t* width,
                             int32_t* height) {
  const auto w = platform::findWindow(window);
  if (!w) {
    return 0;
  }
  if (width != nullptr) {
    *width = w->surface.width();
  }
  if (height != nullptr) {
    *height = w->surface.height();
  }
  // The sizes are already written by now, so a call without a buffer serves as a size query and
  // returns 0.
  if (destination == nullptr || maximum <= 0) {
    return 0;
  }
  return static_cast<int32_t>(
      w->surface.copyOut(std::span(destination, static_cast<std::size_t>(maximum))));
}

int32_t MIPTGetSurfaceSerial(int32_t window) {
  const auto w = platform::findWindow(window);
  // Dropping the top bit keeps the result non-negative: a serial of 0x80000005 is returned as 5.
  // An unknown window gives 0.
  return w ? static_cast<int32_t>(w->surface.serial() & 0x7FFFFFFFU) : 0;
}

int32_t MIPTGetVersion(void) {
  return platform::getVersion();
}

int32_t MIPTVSetDialogProvider(MIPTVDialogProvider provider, int32_t dialogs, void* context) {
  platform::setDialogProvider(provider, dialogs, context);
  return 0;
}

} // extern "C"
