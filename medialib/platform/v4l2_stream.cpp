/*
 * Streams frames out of a V4L2 device through driver buffers mapped into memory. start() requests,
 * maps and queues the buffers before it turns streaming on. dequeue() then takes one filled buffer
 * from the driver and notes its index in dequeued_, and requeue() gives that same buffer back, so
 * a delivered frame must be requeued before the next dequeue. The destructor undoes start() and
 * needs the descriptor still open.
 */
#include "platform/v4l2_stream.h"

#include <cerrno>
#include <chrono>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include "platform/v4l2_io.h"

namespace korrin::platform {
namespace {

// Enough for the device to fill one while the host reads another, without holding many frames.
constexpr std::uint32_t kBufferCount = 4;

v4l2_buffer captureBuffer(std::uint32_t index) {
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  b.index = index;
  return b;
}

} // namespace

std::unique_ptr<V4l2Stream> V4l2Stream::start(int fd) {
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  // The driver writes the number of buffers it grants into request.count, which may differ from
  // the four asked for, so the loop goes by that.
  if (v4l2Ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
    return nullptr;
  }
  // From here on an early return runs the destructor, which unmaps just the buffers recorded so
  // far and skips STREAMOFF while streaming_ is false.
  std::unique_ptr<V4l2Stream> stream(new V4l2Stream(fd));
  for (std::uint32_t i = 0; i < request.count; ++i) {
    v4l2_buffer b = captureBuffer(i);
    if (v4l2Ioctl(fd, VIDIOC_QUERYBUF, &b) != 0) {
      return nullptr;
    }
    void* start =
        v4l2Io().mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
    if (start == MAP_FAILED) {
      return nullptr;
    }
    stream->buffers_.push_back({start, b.length});
    if (v4l2Ioctl(fd, VIDIOC_QBUF, &b) != 0) {
      return nullptr;
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (v4l2Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
    return nullptr;
  }
  stream->streaming_ = true;
  return stream;
}

V4l2Stream::~V4l2Stream() {
  if (streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const Buffer& b : buffers_) {
    v4l2Io().munmap(b.start, b.length);
  }
  // Gives the buffers back so the format may change.
  v4l2_requestbuffers none{};
  none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  none.memory = V4L2_MEMORY_MMAP;
  v4l2Ioctl(fd_, VIDIOC_REQBUFS, &none);
}

V4l2Stream::Wait V4l2Stream::dequeue(int timeoutMs, std::span<const std::uint8_t>& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    v4l2_buffer b = captureBuffer(0);
    if (v4l2Ioctl(fd_, VIDIOC_DQBUF, &b) == 0) {
      if (b.index >= buffers_.size()) {
        return Wait::Lost;
      }
      dequeued_ = b.index;
      if ((b.flags & V4L2_BUF_FLAG_ERROR) != 0) {
        // A frame the device knows to be damaged: given back, and the next one awaited.
        if (!requeue()) {
          return Wait::Lost;
        }
        continue;
      }
      const Buffer& buffer = buffers_[b.index];
      bytes = {static_cast<const std::uint8_t*>(buffer.start),
               std::min<std::size_t>(b.bytesused, buffer.length)};
      return Wait::Frame;
    }
    // EAGAIN says that no filled buffer is ready. It takes a non-blocking descriptor; a blocking
    // one would wait inside DQBUF, whatever the timeout.
    if (errno != EAGAIN) {
      return Wait::Lost;
    }
    // Worked out anew each round, so a wait never restarts the full timeout: of 100 ms with 30
    // spent, poll gets 70.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || v4l2Io().poll(fd_, static_cast<int>(left.count())) < 0) {
      return Wait::Stalled;
    }
  }
}

bool V4l2Stream::requeue() {
  v4l2_buffer b = captureBuffer(dequeued_);
  return v4l2Ioctl(fd_, VIDIOC_QBUF, &b) == 0;
}

} // namespace korrin::platform
