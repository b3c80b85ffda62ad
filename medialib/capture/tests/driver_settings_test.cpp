// The driver's formats and controls on the virtual cameras: the one format, brightness and the
// pattern choice showing in the next frame, and requests without a driver.
#include <gtest/gtest.h>

#include <cstring>

#include "capture_session.h"

namespace {

/// Blue, green and red of the top-left pixel of a bottom-up 24-bit frame of the given size.
std::vector<uint8_t> topLeft(const std::vector<uint8_t>& frame, int width, int height) {
  // Rows are stored bottom-up, so the top row is the last one: at 160x120 it starts at byte 3 *
  // 160 * 119 = 57120. The sum leaves no room for row padding, which holds at this width because
  // 480 bytes a row is already a multiple of four.
  const std::size_t at = 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height - 1);
  return {frame[at], frame[at + 1], frame[at + 2]};
}

TEST(DriverSettings, AVirtualCameraHasItsOneFormat) {
  CaptureSession session("virtual:rgb555-160x120");
  KORRIN32_FORMAT formats[4] = {};
  ASSERT_EQ(MIPTVDriverFormats(session.window, formats, 4), 1);
  EXPECT_EQ(formats[0].width, 160);
  EXPECT_EQ(formats[0].height, 120);
  EXPECT_EQ(formats[0].bitCount, 16);
  // A null array with room for none still gets the count, so a host can ask for the number first
  // and allocate afterwards.
  EXPECT_EQ(MIPTVDriverFormats(session.window, nullptr, 0), 1);
  // Formats are chosen by index from 0. With one format, index 1 is already past the end, and it
  // is refused just as a negative index is.
  EXPECT_NE(MIPTVDriverSetFormat(session.window, 0), 0);
  EXPECT_EQ(MIPTVDriverSetFormat(session.window, 1), 0);
  EXPECT_EQ(MIPTVDriverSetFormat(session.window, -1), 0);
}

TEST(DriverSettings, AVirtualCameraHasItsOneModeAtThirtyFrames) {
  // YUYV takes two bytes a pixel, so a whole frame is 1280 * 720 * 2 = 1843200 bytes, the size the
  // grab at the end must have.
  CaptureSession session("virtual:yuyv-1280x720", 0, 1280 * 720 * 2);
  KORRIN32_MODE modes[2] = {};
  ASSERT_EQ(MIPTVDriverModes(session.window, modes, 2), 1);
  EXPECT_EQ(modes[0].format.width, 1280);
  EXPECT_EQ(modes[0].format.height, 720);
  EXPECT_EQ(modes[0].format.compression, KORRIN32_FOURCC_YUYV);
  EXPECT_EQ(modes[0].pixels, KORRIN32_PIXELS_YUYV);
  EXPECT_EQ(modes[0].frameRate, 30);

  KORRIN32_MODE chosen{};
  // Zero for size and rate together with KORRIN32_PIXELS_AUTO leaves every choice open, so the
  // camera's only mode counts as an exact match and the answer is 0.
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 0, 0, KORRIN32_PIXELS_AUTO, 0, &chosen), 0);
  EXPECT_EQ(chosen.format.width, 1280);
  // The result may be null when only the answer matters.
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 1920, 1080, KORRIN32_PIXELS_AUTO, 0, nullptr),
            KORRIN32_MODE_NEAREST);
  // The size matches and only the pixel format does not. The nearest mode is still written to the
  // result, which is why it reads YUYV and not the MJPEG asked for.
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 1280, 720, KORRIN32_PIXELS_MJPEG, 0, &chosen),
            KORRIN32_MODE_NEAREST);
  EXPECT_EQ(chosen.pixels, KORRIN32_PIXELS_YUYV);
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 1280, 720, KORRIN32_PIXELS_YUYV, 30, &chosen), 0);
  EXPECT_EQ(session.grab().size(), 1280U * 720 * 2);
}

TEST(DriverSettings, ModeRequestsOutOfRangeAreRefused) {
  CaptureSession session("virtual:rgb24-160x120");
  KORRIN32_MODE chosen{};
  // A marker no mode would carry: if a refused call wrote its result, the check after the loop
  // would find it changed.
  chosen.frameRate = -5;
  // Each row breaks one rule: a width without a height or the reverse, a negative size, one past
  // either maximum, a pixel format that cannot be requested, or a negative rate.
  const struct {
    int32_t width, height, pixels, rate;
  } refused[] = {
      {1920, 0, KORRIN32_PIXELS_AUTO, 0},
      {0, 1080, KORRIN32_PIXELS_AUTO, 0},
      {-1, -1, KORRIN32_PIXELS_AUTO, 0},
      {KORRIN32_MODE_MAX_WIDTH + 1, 2160, KORRIN32_PIXELS_AUTO, 0},
      {3840, KORRIN32_MODE_MAX_HEIGHT + 1, KORRIN32_PIXELS_AUTO, 0},
      {0, 0, KORRIN32_PIXELS_OTHER, 0},
      {0, 0, -1, 0},
      {0, 0, KORRIN32_PIXELS_AUTO, -1},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(MIPTVDriverChooseMode(session.window, r.width, r.height, r.pixels, r.rate, &chosen),
              KORRIN32_ERR_REFUSED)
        << r.width << "x" << r.height << " " << r.pixels << " " << r.rate;
  }
  EXPECT_EQ(chosen.frameRate, -5) << "nothing written";
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 3840, 2160, KORRIN32_PIXELS_GREY, 60, &chosen),
            KORRIN32_MODE_NEAREST)
      << "the largest size, a format and a rate the camera lacks are no faults";
}

TEST(DriverSettings, BrightnessAndPatternShowInTheNextFrame) {
  CaptureSession session("virtual:rgb24-160x120");
  KORRIN32_CONTROL controls[4] = {};
  ASSERT_EQ(MIPTVDriverControls(session.window, controls, 4), 2);
  EXPECT_STREQ(controls[0].name, "Brightness");
  EXPECT_EQ(controls[0].value, 0);
  EXPECT_STREQ(controls[1].name, "Pattern");
  EXPECT_EQ(controls[1].kind, KORRIN32_CONTROL_MENU);
  char item[32];
  // Menu items are numbered from 0, so item 1 is the second pattern, and the same number is the
  // value that selects it below.
  ASSERT_NE(MIPTVDriverControlItem(session.window, controls[1].id, 1, item, sizeof item), 0);
  EXPECT_STREQ(item, "Grey bars");

  // The first bar is white: darker by 55 with the brightness at -55.
  EXPECT_EQ(topLeft(session.grab(), 160, 120), (std::vector<uint8_t>{255, 255, 255}));
  ASSERT_NE(MIPTVDriverSetControl(session.window, controls[0].id, -55), 0);
  EXPECT_EQ(topLeft(session.grab(), 160, 120), (std::vector<uint8_t>{200, 200, 200}));
  // The last bar is black in both patterns; the second is yellow in colour and light grey in grey.
  ASSERT_NE(MIPTVDriverSetControl(session.window, controls[1].id, 1), 0);
  // Brightness goes back to 0 first, since the offset of -55 would otherwise shift the grey level
  // checked below.
  ASSERT_NE(MIPTVDriverSetControl(session.window, controls[0].id, 0), 0);
  const std::vector<uint8_t> frame = session.grab();
  // Row 119 of the bottom-up frame is the top one, and x = 25 falls in the second bar: byte 3 *
  // (19040 + 25) = 57195.
  const auto secondBar = static_cast<std::size_t>(3 * (160 * 119 + 25));
  // Blue equals red only in the grey pattern; a yellow bar has no blue and full red.
  EXPECT_EQ(frame[secondBar], frame[secondBar + 2]) << "grey";
  EXPECT_EQ(frame[secondBar], 219);

  ASSERT_EQ(MIPTVDriverControls(session.window, controls, 4), 2);
  EXPECT_EQ(controls[1].value, 1);
  EXPECT_EQ(MIPTVDriverSetControl(session.window, controls[0].id, 128), 0) << "out of range";
  EXPECT_EQ(MIPTVDriverSetControl(session.window, 99, 0), 0) << "no such control";
}

TEST(DriverSettings, AWindowWithoutADriverHasNothing) {
  CaptureSession session("", 0);
  KORRIN32_FORMAT formats[1];
  KORRIN32_CONTROL controls[1];
  // Filled beforehand so that the check below proves the failing call empties the text and does
  // not merely leave it alone.
  char item[8] = "x";
  EXPECT_EQ(MIPTVDriverFormats(session.window, formats, 1), 0);
  KORRIN32_MODE modes[1];
  EXPECT_EQ(MIPTVDriverModes(session.window, modes, 1), 0);
  // Here 0 would mean an exact match, so a missing driver needs an error code, unlike the calls
  // around it, where 0 means nothing was found or done.
  EXPECT_EQ(MIPTVDriverChooseMode(session.window, 0, 0, KORRIN32_PIXELS_AUTO, 0, nullptr),
            KORRIN32_ERR_INVALID);
  EXPECT_EQ(MIPTVDriverControls(session.window, controls, 1), 0);
  EXPECT_EQ(MIPTVDriverControlItem(session.window, 1, 0, item, sizeof item), 0);
  EXPECT_STREQ(item, "");
  EXPECT_EQ(MIPTVDriverSetControl(0, 1, 0), 0);
}

} // namespace
