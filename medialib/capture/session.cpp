/*
 * Keeps the session's window handle in an atomic, so threads may read and set it without a lock,
 * and forwards capture messages to the platform's windows.
 */
#include "capture/session.h"

#include <atomic>

#include "platform/window_table.h"

namespace korrin::capture {
namespace {

std::atomic<std::int32_t> window{0};

} // namespace

std::int32_t captureWindow() {
  return window.load();
}

void setCaptureWindow(std::int32_t handle) {
  window.store(handle);
}

std::intptr_t send(std::int32_t target, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam) {
  return platform::sendMessage(target, message, wParam, lParam);
}

} // namespace korrin::capture
