#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/frame_tap.h"
#include "platform/platform_types.h"
#include "platform/stream_thread.h"
#include "platform/surface.h"

namespace korrin::platform {

/// Callbacks a host installs on a capture window with the WM_CAP_SET_CALLBACK_* messages.
using CapErrorCallback = std::intptr_t (*)(std::int32_t window, std::int32_t id, const char* text);
using CapStatusCallback = std::intptr_t (*)(std::int32_t window, std::int32_t id, const char* text);
using CapVideoCallback = std::intptr_t (*)(std::int32_t window, const VIDEOHDR* header);

/// The capture state of a capture window and its answers to the capture messages.
///
/// Threads: messages, preview and the frame tap come from the host's thread; a streaming capture
/// runs on a thread of its own. The driver is shared between them under driverMutex_; frames
/// reach the callbacks and the tap with that lock held, so the frame bytes stay put until they
/// return.
class CaptureWindow {
public:
  using Clock = std::chrono::steady_clock;

  CaptureWindow(std::int32_t handle, Surface& surface);
  ~CaptureWindow();
  CaptureWindow(const CaptureWindow&) = delete;
  CaptureWindow& operator=(const CaptureWindow&) = delete;

  std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

  /// When the window next has a frame to grab (for preview or the tap); none while neither runs.
  std::optional<Clock::time_point> nextDue() const;
  /// Delivers a preview frame, or grabs one for the tap alone, when one is due at `now`.
  /// @return whether a preview frame was delivered.
  bool serveIfDue(Clock::time_point now);

  /// Stops streaming and lets go of the driver (the window is being destroyed).
  void shutdown();

private:
  using Handler = std::intptr_t (CaptureWindow::*)(std::uintptr_t, std::intptr_t);
  struct MessageHandler {
    std::uint32_t message;
    Handler handle;
  };
  static const MessageHandler handlers[];

  std::intptr_t setErrorCallback(std::uintptr_t, std::intptr_t);
  std::intptr_t setStatusCallback(std::uintptr_t, std::intptr_t);
  std::intptr_t setFrameCallback(std::uintptr_t, std::intptr_t);
  std::intptr_t setStreamCallback(std::uintptr_t, std::intptr_t);
  std::intptr_t driverConnect(std::uintptr_t, std::intptr_t);
  std::intptr_t driverDisconnect(std::uintptr_t, std::intptr_t);
  std::intptr_t driverGetName(std::uintptr_t, std::intptr_t);
  std::intptr_t driverGetCaps(std::uintptr_t, std::intptr_t);
  std::intptr_t dialogVideoFormat(std::uintptr_t, std::intptr_t);
  std::intptr_t dialogVideoSource(std::uintptr_t, std::intptr_t);
  std::intptr_t dialogVideoDisplay(std::uintptr_t, std::intptr_t);
  std::intptr_t dialogVideoCompression(std::uintptr_t, std::intptr_t);
  std::intptr_t getVideoFormat(std::uintptr_t, std::intptr_t);
  std::intptr_t setPreview(std::uintptr_t, std::intptr_t);
  std::intptr_t setOverlay(std::uintptr_t, std::intptr_t);
  std::intptr_t setPreviewRate(std::uintptr_t, std::intptr_t);
  std::intptr_t setScale(std::uintptr_t, std::intptr_t);
  std::intptr_t grabFrame(std::uintptr_t, std::intptr_t);
  std::intptr_t sequence(std::uintptr_t, std::intptr_t);
  std::intptr_t sequenceNoFile(std::uintptr_t, std::intptr_t);
  std::intptr_t setSequenceSetup(std::uintptr_t, std::intptr_t);
  std::intptr_t getSequenceSetup(std::uintptr_t, std::intptr_t);
  std::intptr_t stop(std::uintptr_t, std::intptr_t);
  std::intptr_t paletteSave(std::uintptr_t, std::intptr_t);
  std::intptr_t paletteAutoCreate(std::uintptr_t, std::intptr_t);
  std::intptr_t getFormats(std::uintptr_t, std::intptr_t);
  std::intptr_t setFormat(std::uintptr_t, std::intptr_t);
  std::intptr_t getControls(std::uintptr_t, std::intptr_t);
  std::intptr_t setControl(std::uintptr_t, std::intptr_t);
  std::intptr_t getModes(std::uintptr_t, std::intptr_t);
  std::intptr_t chooseMode(std::uintptr_t, std::intptr_t);
  std::intptr_t setFrameTap(std::uintptr_t, std::intptr_t);

  bool connected() const;
  /// When preview frames are due; none while preview is off or has no interval.
  std::optional<PreviewSchedule> previewSchedule() const;
  std::optional<Clock::time_point>
  nextOwnTapGrab(const std::optional<PreviewSchedule>& preview) const;
  std::intptr_t dialog(std::int32_t kind, std::int32_t capsBit);
  /// Grabs one frame and hands it to the frame callback; a preview frame also to the surface and,
  /// when the tap wants one, to the tap.
  bool deliverFrame(bool preview);
  /// Grabs a frame for the tap alone.
  void tapFrame(Clock::time_point now);
  void drawFrame(const VideoFormat& format, std::span<const std::uint8_t> bytes);
  void streamFrame();
  void status(std::int32_t id, const char* text);
  void disconnect();

  const std::int32_t handle_;
  Surface& surface_;

  mutable std::mutex driverMutex_;
  std::unique_ptr<Driver> driver_;
  std::string driverItem_;
  std::string driverName_;
  std::uint32_t driverIndex_ = 0;

  std::atomic<CapErrorCallback> errorCallback_{nullptr};
  std::atomic<CapStatusCallback> statusCallback_{nullptr};
  std::atomic<CapVideoCallback> frameCallback_{nullptr};
  std::atomic<CapVideoCallback> streamCallback_{nullptr};

  bool preview_ = false;
  bool scale_ = false;
  std::chrono::milliseconds previewInterval_{200};
  Clock::time_point nextPreview_{};
  std::vector<std::uint8_t> previewImage_;
  FrameTap tap_;

  CAPTUREPARMS setup_{};
  std::vector<PALETTEENTRY> palette_;
  StreamThread stream_;
};

} // namespace korrin::platform
