// The detector on the virtual cameras' scripted scenes, ten minutes of scene time each, computed
// as fast as the machine goes: no event where nothing moves (noise, light, daylight, a shaking
// camera, an object inside the masked area), and where an object crosses, an event within three
// analysed frames of its entering and then one per minimum gap while it is in view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "motion/frame_sampler.h"
#include "motion/motion_detector.h"
#include "motion/motion_mask.h"
#include "platform/test_scene.h"

namespace vantelo::motion {
namespace {

using korrin::platform::findTestScene;
using korrin::platform::SceneObject;
using korrin::platform::TestScene;
using std::chrono::milliseconds;

constexpr std::int32_t kWidth = 1280;
constexpr std::int32_t kHeight = 720;
constexpr std::uint64_t kSeed = 30;
constexpr milliseconds kFrameInterval{100};
// Ten minutes at 10 analysed frames a second. Under the sanitizers a frame costs some forty times
// as much (the undefined-behaviour checks keep the renderer's loops off vectors); one minute of
// each scene still takes every path through the renderer and the detector, and the ten-minute
// verdicts are the optimised build's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int32_t kSceneMinutes = 1;
#else
constexpr std::int32_t kSceneMinutes = 10;
#endif
constexpr std::int32_t kSceneFrames = kSceneMinutes * 60 * 10;
constexpr MotionSettings kSettings{};

struct SceneRun {
  std::vector<std::int32_t> events; ///< analysed frames with an event
  std::vector<SceneObject> objects; ///< the object at each analysed frame
  double largestShare = 0;          ///< outside learning
  std::int32_t globalChanges = 0;   ///< analysed frames taken as a global change

  [[nodiscard]] const SceneObject& at(std::int32_t frame) const {
    return objects[static_cast<std::size_t>(frame)];
  }
};

// A mask of another size than the picture, black over the scene's masked area.
GreyImage maskFor(const TestScene& scene) {
  constexpr std::int32_t kMaskWidth = 320;
  constexpr std::int32_t kMaskHeight = 180;
  GreyImage mask;
  mask.resize(kMaskWidth, kMaskHeight);
  const auto area = scene.maskedArea();
  for (std::int32_t y = 0; y < kMaskHeight; ++y) {
    for (std::int32_t x = 0; x < kMaskWidth; ++x) {
      const std::int32_t sceneX = x * scene.width() / kMaskWidth;
      const std::int32_t sceneY = y * scene.height() / kMaskHeight;
      const bool hidden = sceneX >= area.x && sceneX < area.x + area.width && sceneY >= area.y &&
                          sceneY < area.y + area.height;
      mask.pixels[static_cast<std::size_t>(y) * kMaskWidth + static_cast<std::size_t>(x)] =
          hidden ? 0 : 255;
    }
  }
  return mask;
}

SceneRun runScene(const std::string& name, GreyImage mask = {}) {
  const auto spec = findTestScene(name);
  EXPECT_TRUE(spec.has_value()) << name;
  SceneRun run;
  if (!spec) {
    return run;
  }
  const TestScene scene(*spec, kWidth, kHeight, kSeed);
  MotionDetector detector(kSettings, std::move(mask));
  FrameSampler sampler;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 2);
  GreyImage picture;
  for (std::int32_t number = 0; number < kSceneFrames; ++number) {
    const milliseconds now = number * kFrameInterval;
    const double seconds = std::chrono::duration<double>(now).count();
    EXPECT_TRUE(scene.renderYuyv(static_cast<std::uint32_t>(number), seconds, frame));
    EXPECT_TRUE(detector.due(now));
    EXPECT_EQ(sampler.sample({FrameFormat::Yuyv, kWidth, kHeight, frame}, picture),
              SampleStatus::Ok);
    const Analysis analysis = detector.analyse(picture, now);
    run.objects.push_back(scene.object(seconds));
    if (analysis.event) {
      run.events.push_back(number);
    }
    run.globalChanges += analysis.globalChange ? 1 : 0;
    if (!analysis.learning) {
      run.largestShare = std::max(run.largestShare, analysis.changedShare);
    }
  }
  return run;
}

class QuietScene : public testing::TestWithParam<const char*> {};

TEST_P(QuietScene, NoEvent) {
  const std::string name = GetParam();
  GreyImage mask;
  if (name == "masked") {
    const auto spec = findTestScene(name);
    ASSERT_TRUE(spec.has_value());
    mask = maskFor(TestScene(*spec, kWidth, kHeight, kSeed));
  }
  const SceneRun run = runScene(name, std::move(mask));
  EXPECT_TRUE(run.events.empty()) << run.events.size() << " events, the first at frame "
                                  << run.events.front();
  // The lamp changes most of the picture, but unevenly: matching the brightness alone leaves
  // much of it changed, which only the global rule keeps from counting.
  if (name == "light") {
    EXPECT_GT(run.globalChanges, 0);
  }
  std::printf("%s: largest changed share %.4f, global %d\n", name.c_str(), run.largestShare,
              run.globalChanges);
}

INSTANTIATE_TEST_SUITE_P(Scenes, QuietScene,
                         testing::Values("noise-low", "noise-medium", "noise-high", "light",
                                         "daylight", "masked", "shake"));

class MovingScene : public testing::TestWithParam<const char*> {};

TEST_P(MovingScene, EventsFollowTheObject) {
  const SceneRun run = runScene(GetParam());
  const auto gapFrames = static_cast<std::int32_t>(kSettings.minimumGap / kFrameInterval);
  std::size_t nextEvent = 0;
  std::int32_t crossings = 0;
  for (std::int32_t frame = 0; frame < kSceneFrames; ++frame) {
    const bool visible = run.at(frame).visible.width > 0;
    const bool enters = visible && (frame == 0 || run.at(frame - 1).visible.width == 0);
    if (!enters) {
      continue;
    }
    ++crossings;
    std::int32_t wholly = frame;
    while (wholly < kSceneFrames && !run.at(wholly).wholly) {
      ++wholly;
    }
    std::int32_t gone = wholly;
    while (gone < kSceneFrames && run.at(gone).visible.width > 0) {
      ++gone;
    }
    // No event before the object is in sight.
    ASSERT_LT(nextEvent, run.events.size()) << "no event for the crossing at frame " << frame;
    ASSERT_GE(run.events[nextEvent], frame);
    EXPECT_LE(run.events[nextEvent], wholly + 3)
        << "the object was wholly in at frame " << wholly << ", in sight at " << frame;
    // Then one per minimum gap while it is wholly in view, and none once it has gone.
    std::int32_t previous = run.events[nextEvent++];
    while (nextEvent < run.events.size() && run.events[nextEvent] < gone) {
      EXPECT_GE(run.events[nextEvent] - previous, gapFrames);
      if (run.events[nextEvent] <= gone) {
        EXPECT_LE(run.events[nextEvent] - previous, gapFrames + 1) << "at frame " << previous;
      }
      previous = run.events[nextEvent++];
    }
    const std::int32_t lastInView = std::min(gone, kSceneFrames) - 1;
    if (run.at(lastInView).wholly) {
      continue; // the scene ended with the object in view
    }
    std::int32_t lastWholly = lastInView;
    while (!run.at(lastWholly).wholly) {
      --lastWholly;
    }
    EXPECT_GE(previous, lastWholly - gapFrames - 1)
        << "events stopped while the object was in view";
  }
  EXPECT_EQ(nextEvent, run.events.size()) << "an event after the object had gone";
  EXPECT_GE(crossings, kSceneMinutes);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MovingScene,
                         testing::Values("object-slow", "object-medium", "object-fast"));

} // namespace
} // namespace vantelo::motion
