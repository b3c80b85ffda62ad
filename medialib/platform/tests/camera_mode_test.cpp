// The choice of a camera mode from a request: sizes, formats and rates as a camera of today
// offers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korrin32.h"
#include "platform/camera_mode.h"

namespace {

using korrin::platform::CameraMode;
using korrin::platform::chooseMode;
using korrin::platform::FrameLayout;
using korrin::platform::ModeRequest;
using korrin::platform::PixelFormat;
using korrin::platform::pixelFormatOf;
using korrin::platform::VideoFormat;

// Builds a format from its pixel kind. The third value is the bits per pixel of the layout: 12 for
// NV12, since each 2 x 2 block of pixels has four luma bytes and shares two chroma bytes, 48 bits
// over 4 pixels.
VideoFormat formatOf(PixelFormat pixels, std::int32_t width, std::int32_t height) {
  switch (pixels) {
  case PixelFormat::Mjpeg:
    return {width, height, 24, KORRIN32_FOURCC_MJPG, FrameLayout::Mjpeg};
  case PixelFormat::Yuyv:
    return {width, height, 16, KORRIN32_FOURCC_YUYV, FrameLayout::Yuyv};
  case PixelFormat::Nv12:
    return {width, height, 12, KORRIN32_FOURCC_NV12, FrameLayout::Nv12};
  case PixelFormat::Grey:
    return {width, height, 8, 0, FrameLayout::Grey8};
  case PixelFormat::Other:
    // Other needs some concrete layout to stand for it; YVU9 has no pixel format of its own in
    // this switch.
    return {width, height, 9, KORRIN32_FOURCC_YVU9, FrameLayout::Yvu9};
  // Rgb24 lands here. Its code must stay 0: the last test expects the same layout with a private
  // code to count as Other.
  default:
    return {width, height, 24, 0, FrameLayout::Bgr24};
  }
}

// Offered and expected modes both come from here, so a case compares like with like.
CameraMode mode(PixelFormat pixels, std::int32_t width, std::int32_t height, std::int32_t rate) {
  return {formatOf(pixels, width, height), rate};
}

// A webcam of today: MJPEG up to 1080p and at 4K, YUYV up to 720p, slower at the larger sizes.
const std::vector<CameraMode> kWebcam = {
    mode(PixelFormat::Yuyv, 640, 480, 30),    mode(PixelFormat::Yuyv, 1280, 720, 10),
    mode(PixelFormat::Yuyv, 1280, 720, 5),    mode(PixelFormat::Mjpeg, 640, 480, 30),
    mode(PixelFormat::Mjpeg, 1280, 720, 60),  mode(PixelFormat::Mjpeg, 1280, 720, 30),
    mode(PixelFormat::Mjpeg, 1920, 1080, 30), mode(PixelFormat::Mjpeg, 1920, 1080, 15),
    mode(PixelFormat::Mjpeg, 3840, 2160, 15),
};

// The cases fill this by position, so the order of the fields matters. `exact` is the expected
// result of answersExactly for the chosen mode, not for the best mode imaginable.
struct Case {
  std::string what;
  std::vector<CameraMode> offered;
  ModeRequest request;
  CameraMode expected;
  bool exact;
};

// A named format narrows the modes before the size is matched: YUYV at 1920x1080 gives 1280x720,
// although MJPEG has the full size. With the format left open the size comes first, so YUYV at
// 800x600 beats MJPEG at 640x480. The rate is settled last: asked for 20, 15 is 5 away and 30 is
// 10 away, so 15 wins; asked for 25, both 20 and 30 are 5 away and the higher wins. What a request
// leaves open can't be missed, so an empty request is answered exactly even by 2560x1440 or 60
// frames.
TEST(CameraMode, TheRequestTakesTheModeItNamesOrTheNearest) {
  const std::vector<Case> cases = {
      {"defaults: the largest up to 1080p, MJPEG, the highest rate up to 30",
       kWebcam,
       {},
       mode(PixelFormat::Mjpeg, 1920, 1080, 30),
       true},
      {"a size asked for exactly",
       kWebcam,
       {3840, 2160},
       mode(PixelFormat::Mjpeg, 3840, 2160, 15),
       true},
      {"a size not offered takes the nearest",
       kWebcam,
       {1700, 950},
       mode(PixelFormat::Mjpeg, 1920, 1080, 30),
       false},
      {"a tie in distance takes the larger size",
       {mode(PixelFormat::Yuyv, 100, 100, 30), mode(PixelFormat::Yuyv, 300, 100, 30)},
       {200, 100},
       mode(PixelFormat::Yuyv, 300, 100, 30),
       false},
      {"a named format takes its own nearest size",
       kWebcam,
       {1920, 1080, PixelFormat::Yuyv},
       mode(PixelFormat::Yuyv, 1280, 720, 10),
       false},
      {"a named format the camera lacks counts as auto",
       kWebcam,
       {640, 480, PixelFormat::Nv12},
       mode(PixelFormat::Mjpeg, 640, 480, 30),
       false},
      {"auto takes YUYV where MJPEG is not offered at that size",
       {mode(PixelFormat::Yuyv, 800, 600, 20), mode(PixelFormat::Mjpeg, 640, 480, 30)},
       {800, 600},
       mode(PixelFormat::Yuyv, 800, 600, 20),
       true},
      {"auto order: NV12 before 24-bit before grey",
       {mode(PixelFormat::Grey, 640, 480, 30), mode(PixelFormat::Rgb24, 640, 480, 30),
        mode(PixelFormat::Nv12, 640, 480, 30)},
       {},
       mode(PixelFormat::Nv12, 640, 480, 30),
       true},
      {"an older format when it is all there is",
       {mode(PixelFormat::Other, 160, 120, 15)},
       {},
       mode(PixelFormat::Other, 160, 120, 15),
       true},
      {"every size above 1080p: the largest takes the smallest",
       {mode(PixelFormat::Mjpeg, 3840, 2160, 30), mode(PixelFormat::Mjpeg, 2560, 1440, 30)},
       {},
       mode(PixelFormat::Mjpeg, 2560, 1440, 30),
       true},
      {"a rate asked for",
       kWebcam,
       {1280, 720, PixelFormat::Mjpeg, 60},
       mode(PixelFormat::Mjpeg, 1280, 720, 60),
       true},
      {"a rate not offered takes the nearest",
       kWebcam,
       {1920, 1080, PixelFormat::Mjpeg, 20},
       mode(PixelFormat::Mjpeg, 1920, 1080, 15),
       false},
      {"a tie in rate takes the higher",
       {mode(PixelFormat::Yuyv, 640, 480, 20), mode(PixelFormat::Yuyv, 640, 480, 30)},
       {640, 480, PixelFormat::Yuyv, 25},
       mode(PixelFormat::Yuyv, 640, 480, 30),
       false},
      {"every rate above 30: the default takes the lowest",
       {mode(PixelFormat::Yuyv, 640, 480, 90), mode(PixelFormat::Yuyv, 640, 480, 60)},
       {},
       mode(PixelFormat::Yuyv, 640, 480, 60),
       true},
  };
  for (const Case& c : cases) {
    const std::optional<CameraMode> chosen = chooseMode(c.offered, c.request);
    // Fatal on purpose: the lines below dereference the optional, which is undefined when it is
    // empty. The cases after a failing one are then not run.
    ASSERT_TRUE(chosen.has_value()) << c.what;
    // The message gives size and rate but not the pixel format, so a mode wrong only in its format
    // prints the expected numbers.
    EXPECT_EQ(*chosen, c.expected) << c.what << ": got " << chosen->format.width << "x"
                                   << chosen->format.height << " at " << chosen->frameRate;
    EXPECT_EQ(answersExactly(*chosen, c.request), c.exact) << c.what;
  }
}

// An empty list gives an empty optional, not a default mode, so callers have to check before using
// the result.
TEST(CameraMode, NothingOfferedChoosesNothing) {
  EXPECT_FALSE(chooseMode({}, ModeRequest{}).has_value());
}

TEST(CameraMode, PixelFormatsOfTheLayouts) {
  // Differs from plain 24-bit RGB in its code and size; the layout and bit count are the same, so
  // the layout alone can't decide.
  EXPECT_EQ(pixelFormatOf({96, 72, 24, KORRIN32_FOURCC_PAL1, FrameLayout::Bgr24}),
            PixelFormat::Other)
      << "a private code is not plain RGB";
  // The reverse case: a code of 0 isn't enough either, as 16-bit RGB still counts as Other.
  EXPECT_EQ(pixelFormatOf({160, 120, 16, 0, FrameLayout::Rgb555}), PixelFormat::Other);
  EXPECT_EQ(pixelFormatOf({160, 120, 24, 0, FrameLayout::Bgr24}), PixelFormat::Rgb24);
}

} // namespace
