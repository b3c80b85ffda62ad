#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/frame_tap.h"

namespace korrin::platform {
namespace {

using Clock = FrameTap::Clock;
using std::chrono::milliseconds;

struct Counted {
  int taps = 0;
};

void count(std::int32_t, const KORRIN32_FORMAT*, const std::uint8_t*, std::int32_t, void* context) {
  ++static_cast<Counted*>(context)->taps;
}

struct Played {
  int grabs = 0;
  int taps = 0;
  milliseconds longestGap{0};
};

/// Ten seconds of a capture window's dispatches as the window makes them: each wakes at the
/// earlier of the next preview frame and the tap's own grab, `late` after it; a preview frame
/// goes to the tap when it wants one, and an own grab goes to the tap alone.
Played play(std::optional<milliseconds> previewInterval, milliseconds previewPhase,
            milliseconds tapInterval, milliseconds late) {
  const Clock::time_point start{};
  const Clock::time_point end = start + std::chrono::seconds(10);
  Counted counted;
  FrameTap tap;
  tap.set({&count, &counted, tapInterval}, start);
  std::optional<Clock::time_point> preview;
  if (previewInterval) {
    preview = start + previewPhase;
  }
  const VideoFormat format{160, 120, 24, 0, FrameLayout::Bgr24};
  const std::uint8_t byte = 0;
  Played run;
  std::optional<Clock::time_point> lastTap;
  const auto hand = [&](Clock::time_point now) {
    tap.hand(1, format, {&byte, 1}, now);
    if (lastTap) {
      run.longestGap =
          std::max(run.longestGap, std::chrono::duration_cast<milliseconds>(now - *lastTap));
    }
    lastTap = now;
  };
  for (;;) {
    std::optional<PreviewSchedule> schedule;
    if (preview) {
      schedule = PreviewSchedule{*preview, *previewInterval};
    }
    const std::optional<Clock::time_point> own = tap.nextOwnGrab(schedule);
    const Clock::time_point wake = std::min(preview.value_or(Clock::time_point::max()),
                                            own.value_or(Clock::time_point::max())) +
                                   late;
    if (wake >= end) {
      break;
    }
    ++run.grabs;
    if (preview && wake >= *preview) {
      *preview += *previewInterval;
      if (tap.wantsPreviewFrame(wake, *previewInterval)) {
        hand(wake);
      }
    } else {
      hand(wake);
    }
  }
  run.taps = counted.taps;
  return run;
}

struct Case {
  const char* name;
  std::optional<milliseconds> previewInterval;
  milliseconds previewPhase;
  milliseconds late;
  int grabsPerSecond; ///< at most
  int tapsPerSecond;  ///< at least
};

// A tap of 10 frames a second beside the preview grabs only what the faster of the two needs:
// the preview's frames serve it wherever they come in time, whatever the preview's phase, and
// the window's wake-ups a little late change nothing.
TEST(FrameTap, PreviewFramesServeTheTapAndOwnGrabsFillTheGaps) {
  const Case cases[] = {
      {"no preview", std::nullopt, milliseconds(0), milliseconds(0), 10, 10},
      {"preview at 5, in phase", milliseconds(200), milliseconds(0), milliseconds(0), 10, 10},
      {"preview at 5, out of phase", milliseconds(200), milliseconds(150), milliseconds(0), 10, 9},
      {"preview at 5, just after", milliseconds(200), milliseconds(60), milliseconds(0), 10, 9},
      {"preview at 5, wakes late", milliseconds(200), milliseconds(37), milliseconds(3), 10, 9},
      {"preview at 1", milliseconds(1000), milliseconds(500), milliseconds(1), 10, 9},
      {"preview at 30", milliseconds(33), milliseconds(0), milliseconds(1), 31, 9},
      {"preview at 10", milliseconds(100), milliseconds(60), milliseconds(0), 10, 10},
  };
  for (const Case& c : cases) {
    const Played run = play(c.previewInterval, c.previewPhase, milliseconds(100), c.late);
    EXPECT_LE(run.grabs, c.grabsPerSecond * 10 + 1) << c.name;
    EXPECT_GE(run.taps, c.tapsPerSecond * 10 - 1) << c.name;
    EXPECT_LE(run.taps, 10 * 10 + 1) << c.name << ": never faster than the tap's rate";
    EXPECT_LE(run.longestGap, milliseconds(150) + c.late) << c.name;
  }
}

TEST(FrameTap, RemovedOrNeverSetItWantsNothing) {
  FrameTap tap;
  EXPECT_FALSE(tap.wantsPreviewFrame(Clock::now(), milliseconds(200)));
  EXPECT_FALSE(tap.nextOwnGrab(std::nullopt));
  Counted counted;
  tap.set({&count, &counted, milliseconds(100)}, Clock::now());
  EXPECT_TRUE(tap.active());
  for (const FrameTapRequest removal : {FrameTapRequest{nullptr, &counted, milliseconds(100)},
                                        FrameTapRequest{&count, &counted, milliseconds(0)}}) {
    tap.set(removal, Clock::now());
    EXPECT_FALSE(tap.active());
    EXPECT_FALSE(tap.nextOwnGrab(PreviewSchedule{Clock::now(), milliseconds(200)}));
  }
}

// A camera that fails at once must not have the window grab for the tap again at once, which
// would keep the host's thread busy for as long as the camera is gone.
TEST(FrameTap, AMissedOwnGrabWaitsAnInterval) {
  FrameTap tap;
  Counted counted;
  const Clock::time_point start{};
  tap.set({&count, &counted, milliseconds(100)}, start);
  ASSERT_EQ(tap.nextOwnGrab(std::nullopt), start);
  tap.missed(start + milliseconds(1));
  EXPECT_EQ(tap.nextOwnGrab(std::nullopt), start + milliseconds(101));
  EXPECT_EQ(counted.taps, 0);
}

} // namespace
} // namespace korrin::platform
