/*
 * Tests the capture calls from listing drivers to closing the window, mostly on virtual cameras
 * named in a driver list. A typical case builds a CaptureSession, which sets the list, sizes the
 * image buffer, connects a window and installs the callbacks; it then grabs frames and compares
 * their size, layout or pixels with numbers worked out beforehand. Parameterized suites repeat one
 * check over a table of cameras, and small decode functions first turn a frame into bottom-up
 * 24-bit pixels. The driver list, image buffer, frame counter and dialog provider outlive a single
 * call, so a case sets up what it depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_session.h"

namespace {

struct Description {
  int32_t result;
  std::string name;
  std::string version;
};

// Reads one driver entry. strnlen stops at the end of the 80-byte area, so a missing terminator
// shows up as an 80-character string and not as a read past the array.
Description describe(int32_t index) {
  std::array<char, 80> name{};
  std::array<char, 80> version{};
  const int32_t r = MIPTGetVideoDriverDesc(index, name.data(), version.data());
  return {r, std::string(name.data(), strnlen(name.data(), 80)),
          std::string(version.data(), strnlen(version.data(), 80))};
}

// Starts at index 0, which makes the registry read the list again, and stops at the first index
// without an entry. At most ten drivers are returned.
std::vector<Description> enumerate() {
  std::vector<Description> drivers;
  for (int32_t i = 0; i < 10; ++i) {
    Description d = describe(i);
    if (d.result == 0) {
      break;
    }
    drivers.push_back(d);
  }
  return drivers;
}

TEST(Enumeration, UnsetListsTheVirtualCameraOnAMachineWithoutCaptureNodes) {
  // With an error code the iterator does not throw when /dev cannot be opened; the loop then has
  // nothing to visit and the test goes on.
  std::error_code error;
  for (const auto& node : std::filesystem::directory_iterator("/dev", error)) {
    if (node.path().filename().string().starts_with("video")) {
      GTEST_SKIP() << "this machine has V4L2 nodes";
    }
  }
  unsetenv("KORRIN32_DRIVERS");
  const std::vector<Description> drivers = enumerate();
  ASSERT_EQ(drivers.size(), 1U);
  EXPECT_EQ(drivers[0].name, "Korrin32 Virtual Camera 320 x 240 RGB24");
  EXPECT_FALSE(drivers[0].version.empty());
}

TEST(Enumeration, ANodeThatDoesNotWorkIsListedAndDoesNotConnect) {
  // The node that does not work takes index 0, which is also the index the session connects to by
  // default.
  CaptureSession s("/dev/null,virtual:rgb24-160x120");
  const Description broken = describe(0);
  EXPECT_NE(broken.result, 0);
  EXPECT_EQ(broken.name, "/dev/null");
  EXPECT_EQ(broken.version, "not working: not a video device");
  EXPECT_EQ(s.connected, 0) << "the camera after it does not take its place";
}

TEST(Enumeration, EmptyListsNothingAndStillFillsBothBuffers) {
  CaptureSession::setDrivers("");
  std::array<char, 80> name;
  std::array<char, 80> version;
  // Filled with a visible character first, so that a zero found afterwards must have been written
  // by the call.
  name.fill('x');
  version.fill('x');
  EXPECT_EQ(MIPTGetVideoDriverDesc(0, name.data(), version.data()), 0);
  EXPECT_EQ(name[0], '\0');
  EXPECT_EQ(version[0], '\0');
  EXPECT_EQ(name[79], '\0') << "exactly 80 bytes are written";
}

TEST(Enumeration, ListKeepsItsOrderAndSkipsUnknownItems) {
  // Two of the five items survive, with the spaces around them ignored: the unknown camera, the
  // empty item and the node that does not exist are dropped. /dev/null in the test above is listed
  // because it exists.
  CaptureSession::setDrivers(
      " virtual:quickcam4,virtual:nosuch,,virtual:colorquickcam16 ,/dev/none");
  const std::vector<Description> drivers = enumerate();
  ASSERT_EQ(drivers.size(), 2U);
  // rfind with position 0 can only match at the start, so a result of 0 means that the name begins
  // with this text.
  EXPECT_EQ(drivers[0].name.rfind("QuickCam", 0), 0U);
  EXPECT_EQ(drivers[1].name.rfind("Color QuickCam", 0), 0U);
  EXPECT_EQ(describe(0x10001).name, drivers[1].name) << "only the low 16 bits select";
}

TEST(Connect, ReportsCapabilitiesAndName) {
  CaptureSession s("virtual:rgb24-160x120");
  EXPECT_NE(s.connected, 0);
  EXPECT_EQ(s.capabilities, KORRIN32_CAPS_OVERLAY) << "no dialogs without a provider";
  EXPECT_EQ(s.initResult, 0);
  // Eight bytes hold seven characters and the terminating zero, so "Korrin32 Virtual Camera" is
  // cut after "Korrin3".
  char name[8];
  EXPECT_NE(MIPTVDriverGetName(s.window, name, sizeof name), 0);
  EXPECT_STREQ(name, "Korrin3") << "cut to the buffer with its zero";
  EXPECT_EQ(MIPTVDriverGetName(s.window, name, 0), 0);
}

TEST(Connect, DialogProviderAddsItsDialogsToTheCapabilities) {
  // The mask passed after the function says which dialogs are offered, and the function decides
  // whether a request succeeds. This one accepts the video source dialog for a single device, so
  // the checks below also cover the device text it is given.
  MIPTVSetDialogProvider(
      [](int32_t, int32_t dialog, const char* device, void*) -> int32_t {
        return dialog == KORRIN32_DLG_VIDEOSOURCE &&
               std::strcmp(device, "virtual:grey8-160x120") == 0;
      },
      KORRIN32_CAPS_DLG_VIDEOSOURCE, nullptr);
  CaptureSession s("virtual:grey8-160x120");
  // The overlay bit and the video source bit together.
  EXPECT_EQ(s.capabilities, 5);
  EXPECT_NE(MIPTVDlgVideoSource(s.window), 0);
  EXPECT_EQ(MIPTVDlgVideoFormat(s.window), 0) << "not offered";
  // The provider is not tied to the session, so it is taken away here; otherwise later tests that
  // expect the overlay bit alone would see its dialog as well.
  MIPTVSetDialogProvider(nullptr, 0, nullptr);
  EXPECT_EQ(MIPTVDlgVideoSource(s.window), 0);
}

TEST(Connect, RefusedConnectionLeavesTheWordAndFailsEveryRequest) {
  // Index 3 is past the end of a list with one camera. The -1 expected below is the value the
  // session starts its capabilities word with, and MIPTVInitCapture fails because a window without
  // a driver refuses the frame callback.
  CaptureSession s("virtual:rgb24-160x120", 3);
  EXPECT_EQ(s.connected, 0);
  EXPECT_EQ(s.capabilities, -1);
  EXPECT_EQ(s.initResult, KORRIN32_ERR_INVALID);
  EXPECT_EQ(MIPTVGrabFrame(s.window), 0);
  EXPECT_EQ(MIPTVPreview(s.window, 1), 0);
  int32_t caps = -1;
  EXPECT_EQ(MIPTVDriverConnect(s.window, -1, &caps), 0);
  // No window has this handle, so the request fails before the driver matters.
  EXPECT_EQ(MIPTVDriverConnect(987654, 0, &caps), 0);
  EXPECT_EQ(caps, -1);
}

/// A test name from a virtual camera's name.
std::string itemName(const char* item) {
  // GoogleTest accepts only letters, digits and underscores in a parameter name, so
  // "rgb24-160x120" becomes "rgb24_160x120".
  std::string name(item);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return std::isalnum(c) == 0; }, '_');
  return name;
}

// What a camera should report and deliver. For MJPEG, bytes is the size of the decoded 24-bit
// picture and serves as an upper limit; for the other formats it is the exact frame length.
struct FormatCase {
  const char* item;
  int32_t width, height, bits, compression, bytes, descriptionBytes;
};

// Instantiated cases are listed under VirtualCameras/Formats, so the plain TEST that also uses the
// name Formats makes a suite of its own.
class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, QueryAndFrameMatchTheClaimedFormat) {
  const FormatCase& c = GetParam();
  // The buffer takes the largest frame in the table, since a frame that does not fit is not copied
  // and would come back empty.
  CaptureSession s(std::string("virtual:") + c.item, 0, CaptureSession::kLargestFrame);
  int32_t w = 0, h = 0, b = 0, comp = -1;
  // The result is the number of format bytes, so it covers the colour table as well as the header.
  EXPECT_EQ(GetVidDevHW(s.window, &w, &h, &b, &comp), c.descriptionBytes);
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  EXPECT_EQ(b, c.bits);
  EXPECT_EQ(comp, c.compression);
  const std::size_t bytes = s.grab().size();
  // An MJPEG frame is as long as its picture: some, but less than its 24-bit pixels.
  if (c.compression == KORRIN32_FOURCC_MJPG) {
    EXPECT_GT(bytes, 1000U);
    EXPECT_LT(bytes, static_cast<std::size_t>(c.bytes));
  } else {
    EXPECT_EQ(bytes, static_cast<std::size_t>(c.bytes));
  }
}

// Bytes in a format header without colours. A palette adds four bytes per entry, so quickcam4
// describes itself in 40 + 16 * 4 = 104 bytes. Frame sizes follow from the bits per pixel: yvu9 at
// 160 x 120 takes 19200 * 9 / 8 = 21600 bytes, and nv12 at 1920 x 1080 takes 2073600 * 12 / 8 =
// 3110400.
constexpr int32_t kHeader = 40;
INSTANTIATE_TEST_SUITE_P(
    VirtualCameras, Formats,
    testing::Values(
        FormatCase{"rgb24-160x120", 160, 120, 24, 0, 57600, kHeader},
        FormatCase{"rgb24-320x240", 320, 240, 24, 0, 230400, kHeader},
        FormatCase{"rgb24-640x480", 640, 480, 24, 0, 921600, kHeader},
        FormatCase{"rgb555-160x120", 160, 120, 16, 0, 38400, kHeader},
        FormatCase{"rgb555-320x240", 320, 240, 16, 0, 153600, kHeader},
        FormatCase{"yvu9-160x120", 160, 120, 9, KORRIN32_FOURCC_YVU9, 21600, kHeader},
        FormatCase{"yvu9-320x240", 320, 240, 9, KORRIN32_FOURCC_YVU9, 86400, kHeader},
        FormatCase{"quickcam4", 160, 120, 4, 0, 9600, kHeader + 16 * 4},
        FormatCase{"quickcam6", 160, 120, 8, 0, 19200, kHeader + 64 * 4},
        FormatCase{"colorquickcam16", 160, 120, 16, KORRIN32_FOURCC_CQ16, 38400, kHeader},
        FormatCase{"grey8-160x120", 160, 120, 8, 0, 19200, kHeader + 256 * 4},
        FormatCase{"pal-96x72", 96, 72, 24, KORRIN32_FOURCC_PAL1, 20736, kHeader},
        FormatCase{"yuyv-1280x720", 1280, 720, 16, KORRIN32_FOURCC_YUYV, 1843200, kHeader},
        FormatCase{"yuyv-1920x1080", 1920, 1080, 16, KORRIN32_FOURCC_YUYV, 4147200, kHeader},
        FormatCase{"nv12-1920x1080", 1920, 1080, 12, KORRIN32_FOURCC_NV12, 3110400, kHeader},
        FormatCase{"mjpeg-1280x720", 1280, 720, 24, KORRIN32_FOURCC_MJPG, 2764800, kHeader},
        FormatCase{"mjpeg-1920x1080", 1920, 1080, 24, KORRIN32_FOURCC_MJPG, 6220800, kHeader},
        FormatCase{"rgb24-3840x2160", 3840, 2160, 24, 0, 24883200, kHeader}),
    [](const auto& p) { return itemName(p.param.item); });

TEST(Scenes, SceneFollowsItsCameraAndUnknownOrUncarriedScenesAreSkipped) {
  // A scene item belongs to the camera before it, and spaces around the comma do not matter. A
  // camera whose scene is unknown or cannot be carried is dropped whole, so nv12 and quickcam4
  // both go; the second scene=light then has no camera to belong to. The grey camera at the end
  // shows that reading goes on after such items.
  CaptureSession::setDrivers("virtual:yuyv-1280x720,scene=object-medium, virtual:rgb24-320x240 "
                             ", scene=noise-low,virtual:nv12-1920x1080,scene=nosuch,"
                             "virtual:quickcam4,scene=light,scene=light,virtual:grey8-160x120");
  const std::vector<Description> drivers = enumerate();
  ASSERT_EQ(drivers.size(), 3U);
  EXPECT_EQ(drivers[0].name, "Korrin32 Virtual Camera 1280 x 720 YUYV, scene object-medium");
  EXPECT_EQ(drivers[1].name, "Korrin32 Virtual Camera 320 x 240 RGB24, scene noise-low");
  EXPECT_EQ(drivers[2].name, "Korrin32 Virtual Camera 160 x 120 grey")
      << "a 4-bit camera cannot carry a scene, and a scene after no camera is no item";
}

TEST(Scenes, CorruptFramesAreAnOptionOfMjpegCamerasOnly) {
  // Only the first camera stays. YUYV cannot take the option, and neither 0 nor x is a usable
  // interval; in each case the camera is dropped and not listed without its option.
  CaptureSession::setDrivers("virtual:mjpeg-1280x720,corrupt=2,virtual:yuyv-1280x720,corrupt=2,"
                             "virtual:mjpeg-1920x1080,corrupt=0,virtual:mjpeg-1920x1080,corrupt=x");
  const std::vector<Description> drivers = enumerate();
  ASSERT_EQ(drivers.size(), 1U);
  EXPECT_EQ(drivers[0].name, "Korrin32 Virtual Camera 1280 x 720 MJPEG, one frame in 2 cut short");
}

// A frame of 1280 x 720 counts as 2764800 bytes, so 24 of them take 66355200 and fit into 64 *
// 1048576 = 67108864, while 25 take 69120000 and do not. Three frames of 3840 x 2160 need
// 74649600. With the counts 0, empty and 2x refused as well, the first and the last camera remain.
TEST(Replay, ReplayIsOfOneFrameOrMoreThatFitItsCamerasBudget) {
  // 64 MB hold 24 frames of 1280 x 720 MJPEG counted at 24 bits a pixel, and 2 of 3840 x 2160.
  CaptureSession::setDrivers("virtual:mjpeg-1280x720,replay=24,virtual:mjpeg-1280x720,replay=25,"
                             "virtual:rgb24-3840x2160,replay=3,virtual:yuyv-1280x720,replay=0,"
                             "virtual:yuyv-1280x720,replay=,virtual:yuyv-1280x720,replay=2x,"
                             "virtual:yuyv-1280x720,scene=noise-low,replay=5");
  const std::vector<Description> drivers = enumerate();
  ASSERT_EQ(drivers.size(), 2U);
  EXPECT_EQ(drivers[0].name, "Korrin32 Virtual Camera 1280 x 720 MJPEG, 24 frames replayed");
  EXPECT_EQ(drivers[1].name,
            "Korrin32 Virtual Camera 1280 x 720 YUYV, scene noise-low, 5 frames replayed");
}

class Replay : public testing::TestWithParam<const char*> {};

// The first frames are the ones the camera draws without the option; after them the same frames
// come round again, byte for byte.
TEST_P(Replay, FirstFramesAreDrawnAsBeforeAndThenRepeatInALoop) {
  constexpr std::size_t kKept = 3;
  std::vector<std::vector<uint8_t>> drawn;
  {
    // The inner scope closes this session before the replaying one opens, so the two cameras never
    // share the window or the image buffer.
    CaptureSession s(std::string("virtual:") + GetParam(), 0, CaptureSession::kLargestFrame);
    ASSERT_NE(s.connected, 0);
    for (std::size_t i = 0; i < kKept; ++i) {
      drawn.push_back(s.grab());
    }
  }
  // If the drawn frames were equal, the comparison at the end would pass for a camera that repeats
  // a single frame.
  ASSERT_NE(drawn[0], drawn[1]) << "every frame drawn is new";
  CaptureSession s(std::string("virtual:") + GetParam() + ",replay=" + std::to_string(kKept), 0,
                   CaptureSession::kLargestFrame);
  ASSERT_NE(s.connected, 0);
  std::vector<std::vector<uint8_t>> replayed;
  // Seven grabs for three kept frames: two full rounds and the start of a third, so frame 6 has to
  // equal drawn[0] and the wrap is seen twice.
  for (std::size_t i = 0; i < 2 * kKept + 1; ++i) {
    replayed.push_back(s.grab());
  }
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    EXPECT_EQ(replayed[i], drawn[i % kKept]) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(VirtualCameras, Replay,
                         testing::Values("yuyv-1280x720,scene=noise-high",
                                         "mjpeg-1280x720,scene=noise-high",
                                         "rgb24-320x240,scene=noise-high"),
                         [](const auto& p) { return itemName(p.param); });

/// A frame of a virtual camera as a bottom-up 24-bit image, through the library's converters.
std::vector<uint8_t> to24(const std::vector<uint8_t>& frame, int32_t width, int32_t height,
                          int32_t compression) {
  // Sized from the dimensions and not from the frame, because an MJPEG frame has no fixed length.
  std::vector<uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             3);
  const auto length = static_cast<int32_t>(frame.size());
  switch (compression) {
  case KORRIN32_FOURCC_YUYV:
    MIPTYUYVTo24(frame.data(), width, height, image.data());
    break;
  case KORRIN32_FOURCC_NV12:
    MIPTNV12To24(frame.data(), width, height, image.data());
    break;
  case KORRIN32_FOURCC_MJPG:
    // The converter returns the bytes it wrote; anything but a full picture means that the frame
    // did not decode.
    EXPECT_EQ(MIPTMJPEGTo24(frame.data(), length, width, height, image.data()),
              static_cast<int32_t>(image.size()));
    break;
  default:
    // Grey and 24-bit frames both report compression 0, so their size tells them apart. A grey 160
    // x 120 frame has 19200 bytes, a third of the 57600 in the image, and is expanded; a 24-bit
    // frame already has the layout wanted.
    if (frame.size() * 3 == image.size()) {
      MIPT8to24(frame.data(), length, image.data());
    } else {
      image = frame;
    }
  }
  return image;
}

class Scenes : public testing::TestWithParam<const char*> {};

// The scene is grey whatever the format carries it in, it is not one flat level, and its sensor
// noise makes every frame new.
TEST_P(Scenes, FramesAreTheGreySceneInTheCamerasFormat) {
  CaptureSession s(std::string("virtual:") + GetParam() + ",scene=noise-high", 0,
                   CaptureSession::kLargestFrame);
  ASSERT_NE(s.connected, 0);
  int32_t width = 0, height = 0, bits = 0, compression = 0;
  // The size and compression come from the connected camera, so the parameter list needs only
  // names.
  GetVidDevHW(s.window, &width, &height, &bits, &compression);
  const std::vector<uint8_t> first = s.grab();
  const std::vector<uint8_t> image = to24(first, width, height, compression);
  ASSERT_EQ(image.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  int greyest = 0;
  uint8_t darkest = 255, brightest = 0;
  for (std::size_t i = 0; i < image.size(); i += 3) {
    // Despite its name this holds the largest gap between neighbouring channels in any pixel, so a
    // higher value means less grey.
    greyest = std::max(
        {greyest, std::abs(image[i] - image[i + 1]), std::abs(image[i + 1] - image[i + 2])});
    // One channel is enough to measure brightness, since the check on greyest holds the other two
    // close to it.
    darkest = std::min(darkest, image[i + 1]);
    brightest = std::max(brightest, image[i + 1]);
  }
  EXPECT_LE(greyest, 3) << "blue, green and red alike";
  EXPECT_GT(brightest - darkest, 60) << "shapes and gradients, not a flat picture";
  // A second grab from the same session, with no change of camera or scene in between.
  EXPECT_NE(s.grab(), first);
}

INSTANTIATE_TEST_SUITE_P(VirtualCameras, Scenes,
                         testing::Values("rgb24-320x240", "grey8-160x120", "yuyv-1280x720",
                                         "nv12-1920x1080", "mjpeg-1280x720"),
                         [](const auto& p) { return itemName(p.param); });

TEST(Formats, QueryWithoutWindowRepeatsTheLastFormat) {
  CaptureSession s("virtual:pal-96x72");
  int32_t w = 0, h = 0, b = 0, comp = 0;
  // Fills the library's stored format, which the query without a window then repeats.
  GetVidDevHW(s.window, &w, &h, &b, &comp);
  // Cleared, so that the values checked below can only come from the second query.
  w = h = b = comp = 0;
  EXPECT_EQ(GetVidDevHW(0, &w, &h, &b, &comp), 0);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(comp, KORRIN32_FOURCC_PAL1);
  // Each output pointer may be null, and the call still returns its result.
  EXPECT_EQ(GetVidDevHW(0, nullptr, nullptr, nullptr, nullptr), 0);
}

// Each format decoded the way the station does, into a bottom-up 24-bit image.
using Decode = void (*)(std::vector<uint8_t>& frame, int32_t w, int32_t h, uint8_t* out);

// A 24-bit frame is already in the target layout, so it is only copied. This and the functions
// after it share the Decode signature so that a table can hold them; converters that work from a
// byte count leave the width and height unnamed.
void decode24(std::vector<uint8_t>& f, int32_t, int32_t, uint8_t* out) {
  MIPTCopyBuffer(f.data(), static_cast<int32_t>(f.size()), out);
}
void decode16(std::vector<uint8_t>& f, int32_t, int32_t, uint8_t* out) {
  MIPT16to24(f.data(), static_cast<int32_t>(f.size()), out);
}
void decodeYvu9(std::vector<uint8_t>& f, int32_t w, int32_t h, uint8_t* out) {
  MIPTYVU9To24(f.data(), w, h, out);
}
void decodeQuick4(std::vector<uint8_t>& f, int32_t, int32_t, uint8_t* out) {
  MIPTQuick4to24(f.data(), static_cast<int32_t>(f.size()), out);
}
void decodeQuick6(std::vector<uint8_t>& f, int32_t, int32_t, uint8_t* out) {
  MIPTQuick6to24(f.data(), static_cast<int32_t>(f.size()), out);
}
void decodeGrey8(std::vector<uint8_t>& f, int32_t, int32_t, uint8_t* out) {
  MIPT8to24(f.data(), static_cast<int32_t>(f.size()), out);
}
void decodeYuyv(std::vector<uint8_t>& f, int32_t w, int32_t h, uint8_t* out) {
  MIPTYUYVTo24(f.data(), w, h, out);
}
void decodeNv12(std::vector<uint8_t>& f, int32_t w, int32_t h, uint8_t* out) {
  MIPTNV12To24(f.data(), w, h, out);
}
void decodeMjpeg(std::vector<uint8_t>& f, int32_t w, int32_t h, uint8_t* out) {
  MIPTMJPEGTo24(f.data(), static_cast<int32_t>(f.size()), w, h, out);
}
// The file the station writes from an MJPEG frame without decoding it, decoded.
void decodeMjpegFile(std::vector<uint8_t>& f, int32_t w, int32_t h, uint8_t* out) {
  // The inserted parts need a fixed amount of extra room on top of the frame.
  std::vector<uint8_t> file(f.size() + KORRIN32_MJPEG_FILE_EXTRA);
  const int32_t n = MIPTMJPEGToJPEG(f.data(), static_cast<int32_t>(f.size()), file.data(),
                                    static_cast<int32_t>(file.size()));
  // UVC frames have neither tables nor a JFIF header: both are inserted, all else stays.
  ASSERT_EQ(n, static_cast<int32_t>(f.size()) + KORRIN32_MJPEG_FILE_EXTRA);
  // Only the n bytes written are decoded. A failed ASSERT above leaves this function but not the
  // test that called it; the image then stays all zero and the checks on the bright bars fail too.
  MIPTMJPEGTo24(file.data(), n, w, h, out);
}

// One camera with its decoder. With grey set, the bars are compared by their luma in all three
// channels; tolerance is the largest difference allowed for one byte.
struct PatternCase {
  const char* item;
  int32_t width, height;
  Decode decode;
  bool grey;
  int tolerance;
};

class Pattern : public testing::TestWithParam<PatternCase> {};

// The bars (white, yellow, cyan, green, magenta, red, blue, black) fill the top two thirds; the
// bottom row is black. Both are read in image coordinates, so the row order is checked too.
TEST_P(Pattern, BarsAndBlackBandSitWhereTheLayoutPutsThem) {
  // Stored as blue, green, red, the byte order of the decoded image, so yellow reads 0, 255, 255.
  constexpr uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                  {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
  const PatternCase& c = GetParam();
  CaptureSession s(std::string("virtual:") + c.item, 0, CaptureSession::kLargestFrame);
  std::vector<uint8_t> frame = s.grab();
  ASSERT_FALSE(frame.empty());
  std::vector<uint8_t> image(3 * static_cast<std::size_t>(c.width * c.height));
  c.decode(frame, c.width, c.height, image.data());
  // Takes y from the top while the image is stored from the bottom row up. At 160 x 120, pixel
  // (10, 2) lies in stored row 117, at byte 3 * (117 * 160 + 10) = 56190.
  const auto pixel = [&](int32_t x, int32_t y) {
    return &image[3 * static_cast<std::size_t>((c.height - 1 - y) * c.width + x)];
  };
  for (int bar = 0; bar < 8; ++bar) {
    // Samples the middle of a bar, away from edges that subsampling or compression may blend. At
    // width 160 a bar is 20 pixels wide, so bar 3 is read at x = 70.
    const uint8_t* p = pixel(c.width / 8 * bar + c.width / 16, 2);
    const uint8_t* want = bars[bar];
    // The weights add up to 256, so the shift keeps white at 255; pure red gives 77 * 255 / 256,
    // cut to 76.
    const int luma = (29 * want[0] + 150 * want[1] + 77 * want[2]) >> 8;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p[k], c.grey ? luma : want[k], c.tolerance) << "bar " << bar << " byte " << k;
    }
  }
  // The three bytes are added, so the limit is three tolerances; a camera with tolerance 0 has to
  // give pure black.
  const uint8_t* bottom = pixel(c.width / 2, c.height - 1);
  EXPECT_LE(bottom[0] + bottom[1] + bottom[2], 3 * c.tolerance);
}

// Tolerance 0 is for cameras whose frames are 24-bit already. Cutting the low three bits of a byte
// loses up to 7 (255 becomes 248), which is the allowance for 5-bit channels; formats with shared
// or compressed colour get a margin of their own.
INSTANTIATE_TEST_SUITE_P(
    VirtualCameras, Pattern,
    testing::Values(PatternCase{"rgb24-160x120", 160, 120, decode24, false, 0},
                    PatternCase{"rgb24-320x240", 320, 240, decode24, false, 0},
                    PatternCase{"pal-96x72", 96, 72, decode24, false, 0},
                    PatternCase{"rgb555-320x240", 320, 240, decode16, false, 7},
                    PatternCase{"colorquickcam16", 160, 120, decode16, false, 7},
                    PatternCase{"yvu9-160x120", 160, 120, decodeYvu9, false, 8},
                    PatternCase{"yvu9-320x240", 320, 240, decodeYvu9, false, 8},
                    PatternCase{"quickcam4", 160, 120, decodeQuick4, true, 16},
                    PatternCase{"quickcam6", 160, 120, decodeQuick6, true, 4},
                    PatternCase{"grey8-160x120", 160, 120, decodeGrey8, true, 1},
                    PatternCase{"yuyv-1280x720", 1280, 720, decodeYuyv, false, 3},
                    PatternCase{"yuyv-1920x1080", 1920, 1080, decodeYuyv, false, 3},
                    PatternCase{"nv12-1920x1080", 1920, 1080, decodeNv12, false, 3},
                    PatternCase{"mjpeg-1280x720", 1280, 720, decodeMjpeg, false, 8},
                    PatternCase{"mjpeg-1920x1080", 1920, 1080, decodeMjpegFile, false, 8},
                    PatternCase{"rgb24-3840x2160", 3840, 2160, decode24, false, 0}),
    [](const auto& p) { return itemName(p.param.item); });

TEST(Pattern, ConsecutiveFramesDiffer) {
  CaptureSession s("virtual:rgb24-160x120");
  // The compiler may run the two grabs in either order, which does not matter to a test for
  // difference.
  EXPECT_NE(s.grab(), s.grab()) << "the block moves and the counter counts";
}

TEST(FrameCounter, StartsAtZeroAndWrapsAfter1024) {
  CaptureSession s("virtual:quickcam4");
  // The session has already called MIPTVInitCapture, which restarts the counter.
  EXPECT_EQ(MIPTVGetFrameNum(), 0);
  // The counter takes the values 0 to 1024, so it is the 1025th grab that brings it back to 0.
  for (int i = 1; i <= 1024; ++i) {
    ASSERT_NE(MIPTVGrabFrame(s.window), 0);
  }
  EXPECT_EQ(MIPTVGetFrameNum(), 1024);
  MIPTVGrabFrame(s.window);
  EXPECT_EQ(MIPTVGetFrameNum(), 0);
  EXPECT_EQ(MIPTVInitCapture(0, 0), 0);
  EXPECT_EQ(MIPTVGetFrameNum(), 0);
}

TEST(ImageBuffer, FrameLargerThanTheBufferIsCountedButNotCopied) {
  // The default buffer of 230400 bytes is exactly 320 * 240 * 3, so the first camera fits; a frame
  // of the second needs 921600.
  CaptureSession s("virtual:rgb24-320x240,virtual:rgb24-640x480");
  const std::vector<uint8_t> fitted = s.grab();
  ASSERT_EQ(fitted.size(), 230400U);
  // The same window moves to the second camera without another MIPTVInitCapture, so the counter is
  // not restarted and the buffer keeps its size and contents.
  ASSERT_NE(MIPTVDriverConnect(s.window, 1, nullptr), 0);
  const int32_t before = MIPTVGetFrameNum();
  EXPECT_TRUE(s.grab().empty());
  EXPECT_EQ(MIPTVGetFrameNum(), before + 1);
  std::vector<uint8_t> kept(230400);
  // MIPTVGetImage had nothing to give for the frame that was too large, but the buffer itself can
  // still be read and holds the earlier frame.
  EXPECT_EQ(MIPTVGetImageBuf(kept.data(), 230400), 0);
  EXPECT_EQ(kept, fitted);
}

TEST(ImageBuffer, CopiesAreBoundedByTheBuffer) {
  CaptureSession s("virtual:grey8-160x120", 0, 19200);
  s.grab();
  // One byte longer than the buffer, with a marker in it; the last check proves that a full copy
  // stops at 19200.
  std::vector<uint8_t> out(19201, 0xEE);
  // MIPTVGetImage cuts a copy to the length asked for and returns the count, while the two
  // ImageBuf calls refuse a length outside 1 to 19200 as a whole.
  EXPECT_EQ(MIPTVGetImage(out.data(), 1000), 1000);
  EXPECT_EQ(MIPTVGetImage(out.data(), 0), 0);
  EXPECT_EQ(MIPTVGetImage(nullptr, 1000), 0);
  EXPECT_EQ(MIPTVGetImageBuf(out.data(), 19201), KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(MIPTVGetImageBuf(out.data(), 0), KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(MIPTVPutImageBuf(out.data(), 19201), KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(MIPTVPutImageBuf(nullptr, 10), KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(MIPTVPutImageBuf(out.data(), 19200), 0);
  EXPECT_EQ(MIPTVGetImageBuf(out.data(), 19200), 0);
  EXPECT_EQ(out[19200], 0xEE);
}

TEST(ImageBuffer, NoBufferCountsFramesAndCopiesNothing) {
  CaptureSession s("virtual:rgb24-160x120", 0, 0);
  EXPECT_TRUE(s.grab().empty());
  EXPECT_EQ(MIPTVGetFrameNum(), 1);
  // A negative size is accepted like zero and does not report an error.
  EXPECT_EQ(MIPTVInitImageBuf(-5), 0);
}

TEST(ImageBuffer, PixelReadsRowsOf160AndAnswers0Outside) {
  CaptureSession s("virtual:grey8-160x120");
  const std::vector<uint8_t> frame = s.grab();
  // Row 1 of the bitmap is the bottom (black) row; row 120 is the top row of the bars.
  EXPECT_EQ(MIPTVGetPixel(10, 120), frame[119 * 160 + 9]);
  EXPECT_EQ(MIPTVGetPixel(10, 120), 255);
  // Row 121 is past the last row of the picture, and column 0 of row 1 would be the byte before
  // the buffer.
  EXPECT_EQ(MIPTVGetPixel(160, 121), 0);
  EXPECT_EQ(MIPTVGetPixel(0, 1), 0);
  EXPECT_EQ(MIPTVGetPixel(-3, -7), 0);
}

TEST(GetFrame, ReportsTheHeaderOfTheFrameItGrabbed) {
  CaptureSession s("virtual:rgb555-160x120");
  // The time starts at -1, so the check for 0 or more also shows that the field was written.
  int32_t length = 0, used = 0, time = -1;
  EXPECT_EQ(MIPTVGetFrame(s.window, &length, &used, &time), 0);
  EXPECT_EQ(length, 38400);
  EXPECT_EQ(used, 38400);
  EXPECT_GE(time, 0);
  EXPECT_EQ(MIPTVGetFrameNum(), 1);
  EXPECT_EQ(MIPTVGetFrame(0, nullptr, nullptr, nullptr), 0);
}

TEST(Close, DestroysTheWindowAndLaterCallsDoNothing) {
  int32_t window = 0;
  {
    // Leaving this scope closes the session; the handle kept outside is then used to show that
    // calls on a destroyed window are harmless.
    CaptureSession s("virtual:rgb24-160x120");
    window = s.window;
    EXPECT_NE(MIPTIsWindow(window), 0);
  }
  EXPECT_EQ(MIPTIsWindow(window), 0);
  EXPECT_EQ(MIPTVGrabFrame(window), 0);
  EXPECT_EQ(MIPTVInitCapture(0, 0), KORRIN32_ERR_INVALID);
  EXPECT_EQ(MIPTVCloseCapture(window), 0);
  // A refused creation returns 0 and also becomes the session's window, so a new window is needed
  // before the callbacks can be installed again.
  EXPECT_EQ(MIPTVCreateCaptureWindow(0, 0, INT32_MAX, INT32_MAX, 0, 1), 0) << "no such surface";
  EXPECT_EQ(MIPTCreateWindow(0, 0, INT32_MAX, INT32_MAX, 0), 0);
  const int32_t next = MIPTVCreateCaptureWindow(0, 0, 16, 16, 0, 1);
  EXPECT_NE(next, window) << "handles are never reused";
  // Index 0 is still the camera from the session above, because closing does not change the driver
  // list.
  ASSERT_NE(MIPTVDriverConnect(next, 0, nullptr), 0);
  EXPECT_EQ(MIPTVInitCapture(0, 0), 0);
  EXPECT_EQ(MIPTVCreateCaptureWindow(0, 0, 16, 16, 424242, 1), 0) << "no such parent";
  EXPECT_EQ(MIPTVInitCapture(0, 0), KORRIN32_ERR_INVALID)
      << "the failed creation replaced the capture window";
  EXPECT_NE(MIPTIsWindow(next), 0);
  // The failed creation replaced only the session's record, so this window still exists and
  // nothing else will destroy it.
  MIPTDestroyWindow(next);
}

TEST(Preview, RateIsTheTruncatedInterval) {
  CaptureSession s("virtual:rgb24-160x120");
  // Zero and negative rates are accepted like the others; only the missing window below makes the
  // call return 0.
  for (const int32_t rate : {30, 7, 2000, 0, -5}) {
    EXPECT_EQ(MIPTVPreviewRate(s.window, rate), 1) << rate;
  }
  EXPECT_EQ(MIPTVPreviewRate(0, 5), 0);
  EXPECT_EQ(MIPTVPreviewScale(s.window), 1);
  EXPECT_EQ(MIPTVCaptureSequence(s.window), 0) << "there is no capture file";
}

struct VersionCase {
  uint32_t version;
  int32_t family, major, minor;
};

// The low byte is the major version and the next one the minor: 0x80000A04 is 4.10. With the top
// bit set, major 3 gives family 2 and major 4 gives family 1; without it the family is 3.
TEST(Version, FamilyFromTheTopBitAndTheMajorVersion) {
  for (const VersionCase c : {VersionCase{0x80000003U, 2, 3, 0}, VersionCase{0x80000A04U, 1, 4, 10},
                              VersionCase{0x00000004U, 3, 4, 0}}) {
    int32_t major = -1, minor = -1;
    EXPECT_EQ(GetWindowsVersion(static_cast<int32_t>(c.version), &major, &minor), c.family);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
  EXPECT_EQ(GetWindowsVersion(MIPTGetVersion(), nullptr, nullptr), 1) << "the dial-up family";
}

TEST(Version, TextHasBothLinesAndNoTerminatingZero) {
  const auto v = static_cast<uint32_t>(MIPTGetVersion());
  std::array<char, 64> text;
  // The marker shows where writing ended, since the text comes without a terminating zero.
  text.fill('#');
  EXPECT_EQ(MIPTGetWinVer(text.data()), 0);
  // The low word holds the Windows version with the major part in its low byte; the high word
  // holds the MS-DOS version the other way round, with the major part in the top byte. Four
  // three-digit numbers make 46 characters, so 64 are enough.
  const std::string want = "Windows version " + std::to_string(v & 0xFF) + "." +
                           std::to_string((v >> 8) & 0xFF) + "\nMS-DOS version " +
                           std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF);
  // Built with an explicit length, because reading up to a zero would run on into the markers.
  EXPECT_EQ(std::string(text.data(), want.size()), want);
  EXPECT_EQ(text[want.size()], '#');
}

} // namespace
