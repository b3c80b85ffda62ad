/*
 * Exports that switch the live picture, set its rate and scale, start streaming and open the
 * driver's dialogs, by sending capture messages. Toggling preview or overlay first stops the
 * copying of streamed frames; only an overlay switched on enables it again, after starting a
 * stream on the session's own window.
 */
#include "capture/image_buffer.h"
#include "capture/session.h"
#include "korrin32.h"
#include "platform/frame_tap.h"
#include "platform/platform_types.h"

namespace capture = korrin::capture;
namespace platform = korrin::platform;
using namespace korrin::platform; // the capture message names

namespace {

platform::CAPTUREPARMS StreamSetup{};

constexpr int32_t kMaxTapRate = 1000;

int32_t sendOn(int32_t window, uint32_t message, int32_t on) {
  return static_cast<int32_t>(capture::send(window, message, on != 0 ? 1 : 0));
}

int32_t sendPlain(int32_t window, uint32_t message) {
  return static_cast<int32_t>(capture::send(window, message));
}

} // namespace

extern "C" {

int32_t MIPTVPreview(int32_t window, int32_t on) {
  return sendOn(window, WM_CAP_SET_PREVIEW, on);
}

int32_t MIPTVPreviewRate(int32_t window, int32_t fps) {
  // Frames per second become whole milliseconds, cut down: 30 gives 33. A rate of 0 or less sends
  // 0.
  const auto interval = fps > 0 ? static_cast<std::uintptr_t>(1000.0 / fps) : 0;
  return static_cast<int32_t>(capture::send(window, WM_CAP_SET_PREVIEWRATE, interval));
}

int32_t MIPTVSetFrameTap(int32_t window, int32_t fps, MIPTVFrameTap tap, void* context) {
  // The upper limit keeps 1000 / fps at 1 ms or more; a rate of 0 gives an interval of 0.
  if (fps < 0 || fps > kMaxTapRate) {
    return 0;
  }
  const platform::FrameTapRequest request{tap, context,
                                          std::chrono::milliseconds(fps > 0 ? 1000 / fps : 0)};
  return static_cast<int32_t>(
      capture::send(window, KORRIN_CAP_SET_FRAME_TAP, 0, capture::param(&request)));
}

int32_t MIPTVPreviewScale(int32_t window) {
  return static_cast<int32_t>(capture::send(window, WM_CAP_SET_SCALE, 1));
}

int32_t MIPTVTogglePreview(int32_t window, int32_t on) {
  capture::setStreamCopy(false);
  return sendOn(window, WM_CAP_SET_PREVIEW, on);
}

int32_t MIPTVToggleOverlay(int32_t window, int32_t on) {
  capture::setStreamCopy(false);
  const int32_t result = sendOn(window, WM_CAP_SET_OVERLAY, on);
  if (on == 0) {
    return result;
  }
  const int32_t own = capture::captureWindow();
  // The current settings are read first so that writing them back changes fYield alone, which
  // makes the capture run on a background thread instead of holding up the caller.
  capture::send(own, WM_CAP_GET_SEQUENCE_SETUP, sizeof StreamSetup, capture::param(&StreamSetup));
  StreamSetup.fYield = 1;
  capture::send(own, WM_CAP_SET_SEQUENCE_SETUP, sizeof StreamSetup, capture::param(&StreamSetup));
  capture::send(own, WM_CAP_SEQUENCE_NOFILE);
  // Enabled after the stream is started; a streamed frame arriving before this is remembered but
  // neither copied to the image buffer nor counted.
  capture::setStreamCopy(true);
  return result;
}

int32_t MIPTVCaptureSequence(int32_t window) {
  return sendPlain(window, WM_CAP_SEQUENCE);
}

int32_t MIPTVCaptureSequenceNoFile(int32_t window) {
  sendPlain(window, WM_CAP_SEQUENCE_NOFILE);
  return 0;
}

int32_t MIPTVDlgVideoSource(int32_t window) {
  return sendPlain(window, WM_CAP_DLG_VIDEOSOURCE);
}

int32_t MIPTVDlgVideoFormat(int32_t window) {
  return sendPlain(window, WM_CAP_DLG_VIDEOFORMAT);
}

int32_t MIPTVDlgVideoDisplay(int32_t window) {
  return sendPlain(window, WM_CAP_DLG_VIDEODISPLAY);
}

int32_t MIPTVDlgVideoCompression(int32_t window) {
  return sendPlain(window, WM_CAP_DLG_VIDEOCOMPRESSION);
}

} // extern "C"
