// The scripted scenes of the virtual cameras: found by name, the same bytes for the same inputs,
// the noise they promise, and an object where they say it is.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/test_scene.h"

namespace korrin::platform {
namespace {

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 180;

// Renders one frame into a plane of one byte per pixel, sized from the scene itself. A failed
// render is reported here, yet the plane is still returned, so the caller's test goes on.
std::vector<std::uint8_t> luma(const TestScene& scene, std::uint32_t number, double seconds) {
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(scene.width() * scene.height()));
  EXPECT_TRUE(scene.renderLuma(number, seconds, plane));
  return plane;
}

TEST(TestScene, ScenesAreFoundByName) {
  for (const SceneSpec& spec : testScenes()) {
    const auto found = findTestScene(spec.name);
    // Stops the test before the dereference below when a listed name is not found.
    ASSERT_TRUE(found.has_value()) << spec.name;
    EXPECT_EQ(found->action, spec.action);
  }
  EXPECT_FALSE(findTestScene("").has_value());
  EXPECT_FALSE(findTestScene("noise").has_value());
}

TEST(TestScene, SameInputsSameBytesAndYuyvCarriesTheLuma) {
  for (const SceneSpec& spec : testScenes()) {
    SCOPED_TRACE(spec.name);
    const TestScene scene(spec, kWidth, kHeight, 11);
    const TestScene twin(spec, kWidth, kHeight, 11);
    // Differs from the first scene in the last argument alone, which must be enough to change the
    // bytes in every scene, even at the same frame number and time.
    const TestScene other(spec, kWidth, kHeight, 12);
    EXPECT_EQ(luma(scene, 40, 24.0), luma(twin, 40, 24.0));
    EXPECT_NE(luma(scene, 40, 24.0), luma(other, 40, 24.0));

    // YUYV takes two bytes a pixel, 115200 for 320 x 180: luma in the even bytes and chroma in the
    // odd ones, where 128 means no colour.
    std::vector<std::uint8_t> yuyv(static_cast<std::size_t>(kWidth * kHeight * 2));
    ASSERT_TRUE(scene.renderYuyv(40, 24.0, yuyv));
    const std::vector<std::uint8_t> plane = luma(scene, 40, 24.0);
    for (std::size_t i = 0; i < plane.size(); ++i) {
      ASSERT_EQ(yuyv[2 * i], plane[i]);
      ASSERT_EQ(yuyv[2 * i + 1], 128);
    }
    // A buffer one byte too short must be refused, here and for the luma plane below.
    yuyv.pop_back();
    EXPECT_FALSE(scene.renderYuyv(40, 24.0, yuyv));
    std::vector<std::uint8_t> small(plane.size() - 1);
    EXPECT_FALSE(scene.renderLuma(40, 24.0, small));
  }
}

TEST(TestScene, StillScenesHaveTheirNoiseAndNothingElse) {
  for (const SceneSpec& spec : testScenes()) {
    if (spec.action != SceneAction::Still) {
      continue;
    }
    const TestScene scene(spec, kWidth, kHeight, 3);
    const std::vector<std::uint8_t> first = luma(scene, 0, 0.0);
    // Another frame number draws new noise, and a minute's distance would show any slow change of
    // the background as extra deviation.
    const std::vector<std::uint8_t> second = luma(scene, 1, 60.0);
    double squares = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
      const double difference = static_cast<double>(first[i]) - second[i];
      squares += difference * difference;
    }
    // Two independent draws differ by sqrt(2) times the noise.
    const double deviation = std::sqrt(squares / static_cast<double>(first.size()) / 2);
    // With a noise of 2 the squared differences average 8; half of that is 4, whose root is 2
    // again. The tolerance grows with the noise promised.
    EXPECT_NEAR(deviation, spec.noise, 0.1 * spec.noise) << spec.name;
  }
}

TEST(TestScene, TheObjectIsWhereTheSceneSays) {
  const TestScene scene(*findTestScene("object-medium"), kWidth, kHeight, 5);
  // A width of 0 is how the scene says that no object is in view.
  EXPECT_EQ(scene.object(TestScene::FirstCrossing - 0.1).visible.width, 0);
  const SceneObject entering = scene.object(TestScene::FirstCrossing + 0.2);
  // The visible box is cut at the picture's left edge, so it starts at 0 while part of the object
  // is still outside.
  EXPECT_EQ(entering.visible.x, 0);
  EXPECT_FALSE(entering.wholly);
  const double inView = TestScene::FirstCrossing + 2.0;
  const SceneObject object = scene.object(inView);
  ASSERT_TRUE(object.wholly);
  const std::vector<std::uint8_t> plane = luma(scene, 0, inView);
  const Rect& box = object.visible;
  std::int32_t bright = 0;
  for (std::int32_t y = box.y; y < box.y + box.height; ++y) {
    for (std::int32_t x = box.x; x < box.x + box.width; ++x) {
      bright +=
          plane[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] > 200 ? 1 : 0;
    }
  }
  // The count equals the box's area only if every pixel in it is above 200, so the reported box
  // holds no background.
  EXPECT_EQ(bright, box.width * box.height);
  // The background stays darker than the object everywhere.
  const std::vector<std::uint8_t> empty = luma(scene, 0, 0.0);
  // The limit of 180 lies below the 200 used above, which leaves a clear gap between background
  // and object.
  EXPECT_LT(*std::max_element(empty.begin(), empty.end()), 180);
  // A crossing takes its time and comes back.
  EXPECT_EQ(scene.object(inView + TestScene::CrossingPeriod).visible.x, box.x);
}

TEST(TestScene, TheMaskedSceneKeepsItsObjectInsideItsArea) {
  const TestScene scene(*findTestScene("masked"), kWidth, kHeight, 5);
  const Rect area = scene.maskedArea();
  ASSERT_GT(area.width, 0);
  for (double seconds = 0; seconds < 60; seconds += 0.1) {
    const Rect box = scene.object(seconds).visible;
    // The object must be in view at every step; an empty box could meet the limits below without
    // showing anything.
    ASSERT_GT(box.width, 0);
    EXPECT_GE(box.x, area.x);
    EXPECT_GE(box.y, area.y);
    EXPECT_LE(box.x + box.width, area.x + area.width);
    EXPECT_LE(box.y + box.height, area.y + area.height);
  }
  // A scene without a masked area reports one of width 0.
  EXPECT_EQ(TestScene(*findTestScene("shake"), kWidth, kHeight, 5).maskedArea().width, 0);
}

} // namespace
} // namespace korrin::platform
