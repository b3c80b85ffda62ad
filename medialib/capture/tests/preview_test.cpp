#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <vector>

#include "capture_session.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Waits on the dispatch descriptor and dispatches, as a host's loop does, until `frames`
/// preview frames were delivered or `limit` has passed. @return when each frame came.
std::vector<Clock::time_point> pumpPreview(int frames, std::chrono::milliseconds limit) {
  std::vector<Clock::time_point> arrivals;
  const auto deadline = Clock::now() + limit;
  pollfd p{MIPTPlatformDispatchFd(), POLLIN, 0};
  while (static_cast<int>(arrivals.size()) < frames && Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (poll(&p, 1, static_cast<int>(left.count()) + 1) > 0) {
      for (int n = MIPTPlatformDispatch(); n > 0; --n) {
        arrivals.push_back(Clock::now());
      }
    }
  }
  return arrivals;
}

TEST(Preview, FramesArriveThroughDispatchAtTheInterval) {
  CaptureSession s("virtual:rgb24-160x120");
  ASSERT_GE(MIPTPlatformDispatchFd(), 0);
  ASSERT_EQ(MIPTVPreviewRate(s.window, 10), 1);
  const auto start = Clock::now();
  ASSERT_EQ(MIPTVPreview(s.window, 1), 1);
  const std::vector<Clock::time_point> arrivals = pumpPreview(3, std::chrono::seconds(10));
  ASSERT_EQ(arrivals.size(), 3U);
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    // Frame n is due n intervals after preview started, never earlier.
    EXPECT_GE(arrivals[i] - start, std::chrono::milliseconds(100) * (i + 1)) << i;
  }
  EXPECT_EQ(MIPTPlatformDispatch(), 0) << "nothing is due right after a frame";
  EXPECT_EQ(MIPTVGetFrameNum(), 3) << "each preview frame reached the frame callback";
}

TEST(Preview, OffOrRateZeroDeliversNothing) {
  CaptureSession s("virtual:rgb24-160x120");
  MIPTVPreviewRate(s.window, 50);
  MIPTVPreview(s.window, 1);
  ASSERT_EQ(pumpPreview(1, std::chrono::seconds(10)).size(), 1U);
  // 1000 / 2000 truncates to an interval of 0, as a rate of 0 gives.
  for (const int32_t rate : {0, 2000}) {
    MIPTVPreviewRate(s.window, rate);
    EXPECT_TRUE(pumpPreview(1, std::chrono::milliseconds(150)).empty()) << rate;
  }
  MIPTVPreviewRate(s.window, 50);
  MIPTVPreview(s.window, 0);
  EXPECT_TRUE(pumpPreview(1, std::chrono::milliseconds(150)).empty());
}

TEST(Preview, ScaledFrameIsDrawnIntoTheWindowSurface) {
  CaptureSession s("virtual:rgb24-320x240", 0, 230400, 160, 120);
  MIPTVPreviewScale(s.window);
  MIPTVPreviewRate(s.window, 50);
  MIPTVPreview(s.window, 1);
  const int32_t serial = MIPTGetSurfaceSerial(s.window);
  ASSERT_EQ(pumpPreview(1, std::chrono::seconds(10)).size(), 1U);
  EXPECT_NE(MIPTGetSurfaceSerial(s.window), serial);

  int32_t w = 0, h = 0;
  EXPECT_EQ(MIPTGetWindowSurface(s.window, nullptr, 0, &w, &h), 0);
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 120);
  std::vector<uint8_t> surface(3 * 160 * 120);
  EXPECT_EQ(MIPTGetWindowSurface(s.window, surface.data(), 100, nullptr, nullptr), 0);
  ASSERT_EQ(MIPTGetWindowSurface(s.window, surface.data(), static_cast<int32_t>(surface.size()),
                                 nullptr, nullptr),
            3 * 160 * 120);
  // Top-down: the white bar at the top left, the yellow one next to it, black at the bottom.
  const auto at = [&](int x, int y) { return &surface[3 * static_cast<std::size_t>(y * 160 + x)]; };
  EXPECT_EQ(at(5, 2)[0], 255);
  EXPECT_EQ(at(30, 2)[0], 0);
  EXPECT_EQ(at(30, 2)[2], 255);
  EXPECT_EQ(at(80, 119)[1], 0);
}

} // namespace
