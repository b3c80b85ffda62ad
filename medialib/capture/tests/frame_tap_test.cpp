#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <string>
#include <vector>

#include "capture_session.h"

namespace {

using Clock = std::chrono::steady_clock;

/// What a tap was handed, copied while it was lent.
struct Tapped {
  std::vector<std::vector<uint8_t>> frames;
  std::vector<KORRIN32_FORMAT> formats;
  std::vector<int32_t> windows;
};

void keep(int32_t window, const KORRIN32_FORMAT* format, const uint8_t* bytes, int32_t length,
          void* context) {
  auto* tapped = static_cast<Tapped*>(context);
  tapped->windows.push_back(window);
  tapped->formats.push_back(*format);
  tapped->frames.emplace_back(bytes, bytes + length);
}

struct Pumped {
  int previewFrames = 0;
  int previewFramesTapped = 0; ///< preview frames that were the tap's last frame
};

/// Waits on the dispatch descriptor and dispatches, as a host's loop does, for `time` or until
/// the tap has `frames` frames; each delivered preview frame is compared with the tap's last.
Pumped pump(const Tapped& tapped, std::chrono::milliseconds time, std::size_t frames = SIZE_MAX) {
  Pumped pumped;
  const auto deadline = Clock::now() + time;
  pollfd p{MIPTPlatformDispatchFd(), POLLIN, 0};
  std::vector<uint8_t> image(CaptureSession::kLargestFrame);
  while (tapped.frames.size() < frames && Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) {
      continue;
    }
    const std::size_t before = tapped.frames.size();
    if (MIPTPlatformDispatch() == 0) {
      continue;
    }
    ++pumped.previewFrames;
    const int32_t length = MIPTVGetImage(image.data(), static_cast<int32_t>(image.size()));
    if (tapped.frames.size() > before &&
        std::equal(image.begin(), image.begin() + length, tapped.frames.back().begin(),
                   tapped.frames.back().end())) {
      ++pumped.previewFramesTapped;
    }
  }
  return pumped;
}

struct Camera {
  const char* item;
  int32_t width, height, bitCount, compression;
  int32_t bytes; ///< of every frame; 0 for MJPEG, as long as its picture
};

// Tapped frames are the driver's own in its format, and nothing else happens to them: no copy
// into the image buffer, no count, nothing drawn.
TEST(FrameTap, HandsTheDriversFramesInTheirFormatAndNothingElse) {
  const Camera cameras[] = {
      {"virtual:rgb24-320x240", 320, 240, 24, 0, 230400},
      {"virtual:yuyv-1280x720,scene=noise-low", 1280, 720, 16, KORRIN32_FOURCC_YUYV, 1843200},
      {"virtual:nv12-1920x1080", 1920, 1080, 12, KORRIN32_FOURCC_NV12, 3110400},
      {"virtual:mjpeg-1280x720", 1280, 720, 24, KORRIN32_FOURCC_MJPG, 0},
  };
  for (const Camera& camera : cameras) {
    CaptureSession s(camera.item, 0, CaptureSession::kLargestFrame);
    ASSERT_NE(s.connected, 0) << camera.item;
    const int32_t serial = MIPTGetSurfaceSerial(s.window);
    Tapped tapped;
    ASSERT_NE(MIPTVSetFrameTap(s.window, 20, &keep, &tapped), 0);
    const Pumped pumped = pump(tapped, std::chrono::seconds(10), 3);
    ASSERT_EQ(tapped.frames.size(), 3U) << camera.item;
    EXPECT_EQ(pumped.previewFrames, 0) << "preview is off";
    for (std::size_t i = 0; i < tapped.frames.size(); ++i) {
      const KORRIN32_FORMAT& f = tapped.formats[i];
      EXPECT_EQ(tapped.windows[i], s.window);
      EXPECT_EQ(f.width, camera.width) << camera.item;
      EXPECT_EQ(f.height, camera.height) << camera.item;
      EXPECT_EQ(f.bitCount, camera.bitCount) << camera.item;
      EXPECT_EQ(f.compression, camera.compression) << camera.item;
      const std::vector<uint8_t>& frame = tapped.frames[i];
      if (camera.bytes > 0) {
        EXPECT_EQ(frame.size(), static_cast<std::size_t>(camera.bytes)) << camera.item;
      } else {
        ASSERT_GE(frame.size(), 4U);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0xD8) << "a JPEG picture as the camera sent it";
      }
    }
    EXPECT_EQ(MIPTVGetFrameNum(), 0) << camera.item << ": tapped frames are not counted";
    EXPECT_EQ(MIPTVGetImage(std::vector<uint8_t>(16).data(), 16), 0) << "nor copied";
    EXPECT_EQ(MIPTGetSurfaceSerial(s.window), serial) << "nor drawn";
  }
}

// Beside a preview at 5 frames a second a tap at 10 takes the preview's frames where they come
// in time and grabs its own between them: about 10 frames a second, and the preview frames
// themselves mostly the tap's.
TEST(FrameTap, PreviewFramesServeTheTapBesideItsOwnGrabs) {
  CaptureSession s("virtual:rgb24-160x120,scene=noise-high");
  Tapped tapped;
  ASSERT_EQ(MIPTVPreviewRate(s.window, 5), 1);
  ASSERT_EQ(MIPTVPreview(s.window, 1), 1);
  ASSERT_NE(MIPTVSetFrameTap(s.window, 10, &keep, &tapped), 0);
  const Pumped pumped = pump(tapped, std::chrono::milliseconds(2000));
  EXPECT_GE(pumped.previewFrames, 5);
  EXPECT_LE(pumped.previewFrames, 11);
  EXPECT_GE(tapped.frames.size(), 12U);
  EXPECT_LE(tapped.frames.size(), 22U) << "never faster than asked";
  // A frame a late wake-up pushes off its step may go untapped; most are the tap's.
  EXPECT_GE(pumped.previewFramesTapped * 2, pumped.previewFrames);
}

TEST(FrameTap, RemovedTapGetsNothingAndLeavesTheDispatchIdle) {
  CaptureSession s("virtual:rgb24-160x120");
  Tapped tapped;
  ASSERT_NE(MIPTVSetFrameTap(s.window, 50, &keep, &tapped), 0);
  ASSERT_EQ(pump(tapped, std::chrono::seconds(10), 1).previewFrames, 0);
  ASSERT_EQ(tapped.frames.size(), 1U);
  // It stays across a reconnect, as the other callbacks do.
  ASSERT_NE(MIPTVDriverConnect(s.window, 0, nullptr), 0);
  pump(tapped, std::chrono::seconds(10), 2);
  ASSERT_EQ(tapped.frames.size(), 2U);
  ASSERT_NE(MIPTVSetFrameTap(s.window, 0, nullptr, nullptr), 0);
  pollfd p{MIPTPlatformDispatchFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 150), 0) << "nothing is due: the timer is disarmed";
  MIPTPlatformDispatch();
  EXPECT_EQ(tapped.frames.size(), 2U);
}

TEST(FrameTap, RefusedRequestsLeaveTheTapAsItWas) {
  CaptureSession s("virtual:rgb24-160x120");
  Tapped tapped;
  EXPECT_EQ(MIPTVSetFrameTap(0, 10, &keep, &tapped), 0) << "no window";
  EXPECT_EQ(MIPTVSetFrameTap(s.window + 1000, 10, &keep, &tapped), 0) << "no window";
  ASSERT_NE(MIPTVSetFrameTap(s.window, 50, &keep, &tapped), 0);
  for (const int32_t fps : {-1, 1001}) {
    EXPECT_EQ(MIPTVSetFrameTap(s.window, fps, nullptr, nullptr), 0) << fps;
  }
  pump(tapped, std::chrono::seconds(10), 1);
  EXPECT_EQ(tapped.frames.size(), 1U) << "the refused requests removed nothing";
  ASSERT_NE(MIPTVDriverDisconnect(s.window), 0);
  EXPECT_EQ(MIPTVSetFrameTap(s.window, 10, &keep, &tapped), 0) << "no driver";
}

TEST(FrameTap, ATapTakenBackWhileNoDriverIsConnectedStaysGone) {
  CaptureSession s("virtual:rgb24-160x120");
  Tapped tapped;
  ASSERT_NE(MIPTVSetFrameTap(s.window, 50, &keep, &tapped), 0);
  ASSERT_NE(MIPTVDriverDisconnect(s.window), 0);
  // The host that owns the tap may be going away while its camera is off.
  ASSERT_NE(MIPTVSetFrameTap(s.window, 0, nullptr, nullptr), 0);
  ASSERT_NE(MIPTVDriverConnect(s.window, 0, nullptr), 0);
  pollfd p{MIPTPlatformDispatchFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 150), 0) << "nothing is due after the reconnect";
  MIPTPlatformDispatch();
  EXPECT_TRUE(tapped.frames.empty()) << "no frame went to the tap taken back";
}

} // namespace
