#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "capture_session.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Reads the image buffer and the counter as a host does while the stream writes them, until
/// the counter has moved `frames` on from `from` or ten seconds have passed.
bool hostReadsUntilCounted(int32_t from, int frames) {
  std::vector<uint8_t> picture(57600);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    MIPTVGetImage(picture.data(), static_cast<int32_t>(picture.size()));
    const int32_t n = MIPTVGetFrameNum();
    if ((n - from + 1025) % 1025 >= frames) {
      return true;
    }
    std::this_thread::yield();
  }
  return false;
}

TEST(Streaming, OverlayOnCopiesAndCountsStreamedFramesOffStopsIt) {
  CaptureSession s("virtual:rgb24-160x120");
  ASSERT_EQ(MIPTVToggleOverlay(s.window, 1), 1) << "the virtual camera can overlay";
  EXPECT_TRUE(hostReadsUntilCounted(0, 3));

  EXPECT_EQ(MIPTVToggleOverlay(s.window, 0), 1);
  const int32_t stopped = MIPTVGetFrameNum();
  // The stream goes on (15 frames a second) but is no longer counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(MIPTVGetFrameNum(), stopped);
  MIPTVGrabFrame(s.window);
  EXPECT_EQ(MIPTVGetFrameNum(), (stopped + 1) % 1025) << "grabs still count";

  ASSERT_EQ(MIPTVToggleOverlay(s.window, 1), 1);
  EXPECT_TRUE(hostReadsUntilCounted(MIPTVGetFrameNum(), 2));
  MIPTVTogglePreview(s.window, 0);
  const int32_t afterPreviewOff = MIPTVGetFrameNum();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(MIPTVGetFrameNum(), afterPreviewOff) << "toggling preview stops the copying too";
}

TEST(Streaming, CloseStopsAStreamThatIsCopying) {
  CaptureSession s("virtual:rgb555-160x120");
  ASSERT_EQ(MIPTVToggleOverlay(s.window, 1), 1);
  EXPECT_TRUE(hostReadsUntilCounted(0, 1));
  EXPECT_EQ(MIPTVCloseCapture(s.window), 0);
  const int32_t closed = MIPTVGetFrameNum();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(MIPTVGetFrameNum(), closed);
}

} // namespace
