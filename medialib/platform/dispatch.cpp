/*
 * Drives frame delivery from a single timer descriptor that a host can poll. rescheduleFrames()
 * asks the capture windows for their next due time and arms the timer for the earliest; dispatch()
 * clears the expiry, serves the windows that are due and arms the timer again.
 */
#include "platform/dispatch.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/capture_window.h"
#include "platform/window_table.h"

namespace korrin::platform {
namespace {

using Clock = CaptureWindow::Clock;

// steady_clock counts CLOCK_MONOTONIC, the clock the timer runs on.
int timer() {
  static const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  return fd;
}

void arm(std::optional<Clock::time_point> due) {
  itimerspec spec{};
  if (due) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due->time_since_epoch()).count();
    // A zero value would disarm the timer; a due time at the epoch is long past anyway.
    const std::int64_t at = ns > 0 ? ns : 1;
    // An absolute time split in two: 2500000000 ns becomes 2 s and 500000000 ns.
    spec.it_value.tv_sec = static_cast<time_t>(at / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(at % 1000000000);
  }
  // With nothing due, spec is still all zero, which disarms the timer.
  timerfd_settime(timer(), TFD_TIMER_ABSTIME, &spec, nullptr);
}

void drain() {
  std::uint64_t expirations = 0;
  // Ends when a read fails for want of an expiry, which relies on TFD_NONBLOCK.
  while (read(timer(), &expirations, sizeof expirations) > 0) {
  }
}

} // namespace

int dispatchFd() {
  return timer();
}

void rescheduleFrames() {
  std::optional<Clock::time_point> earliest;
  for (const auto& window : captureWindows()) {
    const auto due = window->capture->nextDue();
    if (due && (!earliest || *due < *earliest)) {
      earliest = due;
    }
  }
  arm(earliest);
}

int dispatch() {
  drain();
  int delivered = 0;
  const auto now = Clock::now();
  for (const auto& window : captureWindows()) {
    if (window->capture->serveIfDue(now)) {
      ++delivered;
    }
  }
  // The timer is one-shot, since it_interval stays zero: without this no later frame would wake
  // the host.
  rescheduleFrames();
  return delivered;
}

} // namespace korrin::platform
