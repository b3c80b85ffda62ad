#pragma once

#include <cstdint>

namespace korrin::capture {

/// The session's capture window (`CaptureWindow`): the window the callbacks are installed on and
/// streaming runs on; 0 before one is created.
std::int32_t captureWindow();
void setCaptureWindow(std::int32_t window);

/// Sends a capture message; 0 for a handle that is no window.
std::intptr_t send(std::int32_t window, std::uint32_t message, std::uintptr_t wParam = 0,
                   std::intptr_t lParam = 0);

/// A pointer as a message parameter.
template <typename T> std::intptr_t param(T* p) {
  return reinterpret_cast<std::intptr_t>(p);
}

} // namespace korrin::capture
