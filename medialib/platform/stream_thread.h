#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korrin::platform {

/// The thread of a streaming capture: calls `frame` once per period until stopped or until the
/// time limit has passed.
class StreamThread {
public:
  StreamThread() = default;
  ~StreamThread() { stop(); }
  StreamThread(const StreamThread&) = delete;
  StreamThread& operator=(const StreamThread&) = delete;

  /// Starts streaming, stopping an earlier stream first. A limit of 0 streams until stopped.
  void start(std::chrono::microseconds period, std::chrono::milliseconds limit,
             std::function<void()> frame);
  /// Waits for the stream to end by its time limit.
  void join();
  /// Stops the stream and waits for its thread.
  void stop();

private:
  void run(std::chrono::microseconds period, std::chrono::milliseconds limit,
           const std::function<void()>& frame);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopRequested_ = false;
  std::thread thread_;
};

} // namespace korrin::platform
