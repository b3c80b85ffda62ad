/*
 * Exports through which the host grabs frames and reads them back. A grab is a message to the
 * capture window; the frame callback stores what arrives, and the other calls work on that stored
 * state, which one lock guards.
 */
#include "capture/image_buffer.h"
#include "capture/session.h"
#include "korrin32.h"
#include "platform/platform_types.h"

namespace capture = korrin::capture;
using korrin::platform::WM_CAP_GRAB_FRAME;
using korrin::platform::WM_CAP_GRAB_FRAME_NOSTOP;

namespace {

constexpr int64_t kPixelRow = 160;

// Null outputs are skipped, so the host may ask for only the fields it wants.
void put(int32_t* out, uint32_t value) {
  if (out != nullptr) {
    *out = static_cast<int32_t>(value);
  }
}

} // namespace

extern "C" {

int32_t MIPTVInitImageBuf(int32_t size) {
  return capture::initImageBuffer(size);
}

int32_t MIPTVGrabFrame(int32_t window) {
  return static_cast<int32_t>(capture::send(window, WM_CAP_GRAB_FRAME));
}

int32_t MIPTVGetFrame(int32_t window, int32_t* bufferLength, int32_t* bytesUsed,
                      int32_t* timeCaptured) {
  capture::send(window, WM_CAP_GRAB_FRAME_NOSTOP);
  // Until a frame has been delivered the outputs are 0.
  const capture::LastFrame last = capture::lastFrame().value_or(capture::LastFrame{});
  put(bufferLength, last.bufferLength);
  put(bytesUsed, last.bytesUsed);
  put(timeCaptured, last.timeCaptured);
  return 0;
}

int32_t MIPTVGetFrameNum(void) {
  return capture::frameCounter();
}

int32_t MIPTVGetImage(uint8_t* destination, int32_t maximum) {
  return capture::copyImage(destination, maximum);
}

int32_t MIPTVReadImage(MIPTVImageReader reader, void* context) {
  return capture::lendImage(reader, context);
}

int32_t MIPTVGetPixel(int32_t x, int32_t y) {
  if (x < 1 || y < 1) {
    return 0;
  }
  // Coordinates start at 1 and a row counts as 160 bytes: (1, 1) reads byte 0 and (1, 2) byte 160.
  // The 64-bit sum cannot overflow.
  return capture::lastFrameByte((int64_t{y} - 1) * kPixelRow + (x - 1));
}

int32_t MIPTVGetImageBuf(uint8_t* destination, int32_t length) {
  return capture::readBuffer(destination, length);
}

int32_t MIPTVPutImageBuf(const uint8_t* source, int32_t length) {
  return capture::writeBuffer(source, length);
}

} // extern "C"
