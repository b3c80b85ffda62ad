#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korrin::platform {

/// Memory-mapped streaming from a V4L2 device whose format is set: the device fills a few
/// buffers in turn, and each frame is read where the device wrote it. Stops streaming and
/// unmaps its buffers when destroyed (before the device is closed or its format changes).
class V4l2Stream {
public:
  /// @return the started stream, or null when the device does not stream into mapped memory.
  static std::unique_ptr<V4l2Stream> start(int fd);
  ~V4l2Stream();
  V4l2Stream(const V4l2Stream&) = delete;
  V4l2Stream& operator=(const V4l2Stream&) = delete;

  enum class Wait {
    Frame,   ///< a frame was handed over
    Stalled, ///< nothing arrived in time; the stream goes on
    Lost,    ///< the device failed (unplugged): the stream is over
  };
  /// Waits up to `timeoutMs` for the next frame and hands its bytes to `use` before the buffer
  /// goes back to the device.
  template <typename Use> Wait next(int timeoutMs, Use&& use) {
    std::span<const std::uint8_t> bytes;
    const Wait waited = dequeue(timeoutMs, bytes);
    if (waited == Wait::Frame) {
      use(bytes);
      return requeue() ? Wait::Frame : Wait::Lost;
    }
    return waited;
  }

private:
  struct Buffer {
    void* start = nullptr;
    std::size_t length = 0;
  };
  explicit V4l2Stream(int fd) : fd_(fd) {}
  Wait dequeue(int timeoutMs, std::span<const std::uint8_t>& bytes);
  bool requeue();

  int fd_;
  std::vector<Buffer> buffers_;
  std::uint32_t dequeued_ = 0;
  bool streaming_ = false;
};

} // namespace korrin::platform
