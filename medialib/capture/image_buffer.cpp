#include "capture/image_buffer.h"

#include "korrin32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace korrin::capture {
namespace {

constexpr std::int32_t kLastFrameNumber = 1024;

struct State {
  std::unique_ptr<std::uint8_t[]> buffer;
  std::int32_t bufferSize = 0;
  std::int32_t lastFrameSize = 0;
  bool lastFrameInBuffer = false; ///< the bytes of the last delivered frame are the buffer's
  /// The bytes of the last delivered frame when the buffer does not hold them: a frame too large
  /// for it, a streamed frame not copied, or one the host has since written over. The driver
  /// reuses its own frame memory, so the library keeps them for MIPTVGetPixel.
  std::vector<std::uint8_t> lastFrameBytes;
  std::optional<LastFrame> header;
  std::int32_t counter = -1;
};

std::mutex stateMutex;
State state;
std::atomic<bool> streamCopyEnabled{false};

void remember(const platform::VIDEOHDR& h) {
  state.header = LastFrame{h.dwBufferLength, h.dwBytesUsed, h.dwTimeCaptured};
  state.lastFrameInBuffer = false;
}

void keepBytes(const std::uint8_t* bytes, std::size_t count) {
  try {
    state.lastFrameBytes.assign(bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    state.lastFrameBytes.clear(); // its bytes then read as 0
  }
}

void keepAsideUnlessInBuffer(const platform::VIDEOHDR& h) {
  if (state.lastFrameInBuffer) {
    // The buffer holds the frame now; a copy kept from an earlier one would only hold a frame's
    // worth of memory for nothing.
    std::vector<std::uint8_t>().swap(state.lastFrameBytes);
  } else {
    keepBytes(h.lpData, h.lpData != nullptr ? h.dwBytesUsed : 0);
  }
}

// Before the buffer changes under the last delivered frame.
void moveLastFrameOutOfBuffer() {
  if (state.lastFrameInBuffer && state.header) {
    keepBytes(state.buffer.get(), state.header->bytesUsed);
    state.lastFrameInBuffer = false;
  }
}

void copyAndCount(const platform::VIDEOHDR& h) {
  if (h.dwBytesUsed > 0) {
    // A size beyond what an int32_t holds can never fit the buffer; it is recorded as the largest.
    state.lastFrameSize =
        static_cast<std::int32_t>(std::min<std::uint32_t>(h.dwBytesUsed, INT32_MAX));
    if (h.lpData != nullptr && h.dwBytesUsed <= static_cast<std::uint32_t>(state.bufferSize)) {
      std::memcpy(state.buffer.get(), h.lpData, h.dwBytesUsed);
      state.lastFrameInBuffer = true;
    }
  }
  state.counter = state.counter >= kLastFrameNumber ? 0 : state.counter + 1;
}

} // namespace

void deliverFrame(const platform::VIDEOHDR& header) {
  std::lock_guard lock(stateMutex);
  remember(header);
  copyAndCount(header);
  keepAsideUnlessInBuffer(header);
}

void deliverStreamedFrame(const platform::VIDEOHDR& header) {
  std::lock_guard lock(stateMutex);
  remember(header);
  if (streamCopyEnabled.load()) {
    copyAndCount(header);
  }
  keepAsideUnlessInBuffer(header);
}

void setStreamCopy(bool enabled) {
  streamCopyEnabled.store(enabled);
}

std::int32_t initImageBuffer(std::int32_t size) {
  std::lock_guard lock(stateMutex);
  moveLastFrameOutOfBuffer();
  state.buffer.reset();
  state.bufferSize = 0;
  state.lastFrameSize = 0;
  if (size <= 0) {
    return 0;
  }
  state.buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (!state.buffer) {
    return KORRIN32_ERR_IMAGE_BUFFER;
  }
  state.bufferSize = size;
  return 0;
}

void releaseImageBuffer() {
  initImageBuffer(0);
}

std::int32_t copyImage(std::uint8_t* destination, std::int32_t maximum) {
  std::lock_guard lock(stateMutex);
  const std::int32_t n = state.lastFrameSize;
  if (n <= 0 || n > state.bufferSize || destination == nullptr) {
    return 0;
  }
  const std::int32_t c = std::min(n, maximum);
  if (c <= 0) {
    return 0;
  }
  std::memcpy(destination, state.buffer.get(), static_cast<std::size_t>(c));
  return c;
}

std::int32_t lendImage(MIPTVImageReader reader, void* context) {
  std::lock_guard lock(stateMutex);
  const std::int32_t n = state.lastFrameSize;
  if (n <= 0 || n > state.bufferSize || reader == nullptr) {
    return 0;
  }
  return reader(state.buffer.get(), n, context);
}

std::int32_t readBuffer(std::uint8_t* destination, std::int32_t length) {
  std::lock_guard lock(stateMutex);
  if (length <= 0 || length > state.bufferSize || destination == nullptr) {
    return KORRIN32_ERR_IMAGE_BUFFER;
  }
  std::memcpy(destination, state.buffer.get(), static_cast<std::size_t>(length));
  return 0;
}

std::int32_t writeBuffer(const std::uint8_t* source, std::int32_t length) {
  std::lock_guard lock(stateMutex);
  if (length <= 0 || length > state.bufferSize || source == nullptr) {
    return KORRIN32_ERR_IMAGE_BUFFER;
  }
  moveLastFrameOutOfBuffer();
  std::memcpy(state.buffer.get(), source, static_cast<std::size_t>(length));
  return 0;
}

std::int32_t frameCounter() {
  std::lock_guard lock(stateMutex);
  return state.counter;
}

void restartFrameCounter() {
  std::lock_guard lock(stateMutex);
  state.counter = 0;
}

std::int32_t lastFrameByte(std::int64_t index) {
  std::lock_guard lock(stateMutex);
  if (!state.header || index < 0 || index >= static_cast<std::int64_t>(state.header->bytesUsed)) {
    return 0;
  }
  const auto at = static_cast<std::size_t>(index);
  if (state.lastFrameInBuffer) {
    return state.buffer[at];
  }
  return at < state.lastFrameBytes.size() ? state.lastFrameBytes[at] : 0;
}

std::optional<LastFrame> lastFrame() {
  std::lock_guard lock(stateMutex);
  return state.header;
}

} // namespace korrin::capture
