/*
 * Runs a callback at a steady pace on its own thread; mutex_ guards stopRequested_, and wake_ cuts
 * the wait between frames short.
 */
#include "platform/stream_thread.h"

namespace korrin::platform {

void StreamThread::start(std::chrono::microseconds period, std::chrono::milliseconds limit,
                         std::function<void()> frame) {
  // The old thread must be joined before the flag is cleared, or it could miss the request.
  stop();
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = false;
  }
  thread_ =
      std::thread([this, period, limit, frame = std::move(frame)] { run(period, limit, frame); });
}

void StreamThread::run(std::chrono::microseconds period, std::chrono::milliseconds limit,
                       const std::function<void()>& frame) {
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  std::unique_lock lock(mutex_);
  // The limit counts scheduled times: with a 40 ms period and a 100 ms limit, frames that keep
  // pace fall at 0, 40 and 80 ms.
  while (!stopRequested_ && (limit.count() == 0 || next - start < limit)) {
    // Unlocked during the callback, so stop can set its flag while a frame is running.
    lock.unlock();
    frame();
    lock.lock();
    next += period;
    if (next < std::chrono::steady_clock::now()) {
      next = std::chrono::steady_clock::now(); // a slow camera sets the pace; no burst to catch up
    }
    wake_.wait_until(lock, next, [this] { return stopRequested_; });
  }
}

void StreamThread::join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

void StreamThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  join();
}

} // namespace korrin::platform
