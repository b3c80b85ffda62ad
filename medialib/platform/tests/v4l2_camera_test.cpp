/*
 * Drives the library's public capture calls against a simulated camera and checks both what the
 * calls return and what they leave set on the device. A test describes the camera in one global
 * object, and the functions of the fake V4L2 table read and change that object as a driver would.
 * Frames come either from plain reads or from mapped buffers, which must be requested, mapped,
 * queued and started before one can be taken out. The fixture resets the camera before each test
 * and closes the capture window while the fake is still in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <optional>
#include <tuple>
#include <vector>

#include "korrin32.h"
#include "platform/v4l2_io.h"

namespace {

/// A camera behind the V4L2 seam: the sizes and formats it offers, and what its reads do.
struct FakeCamera {
  // List the largest first: the last one is the answer when none fits the request, so the list
  // must not be empty unless `answers` or `stepwise` is set.
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  /// A range of sizes instead of the discrete ones: minimum, maximum and step of both.
  std::optional<v4l2_frmsize_stepwise> stepwise;
  /// The formats it offers; empty: BGR24, and YVU9 when `yvu9` is set.
  std::vector<uint32_t> formats;
  // Frames per second, offered alike for every format and size.
  std::vector<uint32_t> rates = {30, 15};
  /// The size it answers every request with, whatever was asked.
  std::optional<std::pair<uint32_t, uint32_t>> answers;
  bool streaming = false; ///< streams into mapped buffers (and lists the capability)
  bool yvu9 = false;
  // Makes opening fail with ENOENT and taking a streamed buffer fail with ENODEV. Plain reads do
  // not look at it, so a test of the read path also needs a failing read.
  bool unplugged = false;
  // Counts down by one with each read that fails; at 0 reads work again.
  int failingReads = 0;
  // Successful opens only, which lets a test see that a device was opened anew.
  int opens = 0;
  // What the last VIDIOC_S_FMT settled on. The row lengths of the frames are worked out from
  // these.
  uint32_t width = 0, height = 0, pixelFormat = 0;
  int32_t brightness = 128;
  int32_t powerLine = 1;
  bool autoGain = true;
  uint32_t rateSet = 0;
  bool streamOn = false;
  // One entry for each requested buffer. While any exist, the format cannot be changed.
  std::vector<std::vector<uint8_t>> buffers;
  // Indexes of the buffers the driver may fill, oldest first.
  std::vector<uint32_t> queued;
};

// Global because the table holds plain function pointers, which have no other way to reach a
// test's state.
FakeCamera camera;
constexpr int kFd = 42;

/// The controls the fake lists, in id order: an integer, a disabled one, a switch, a menu with
/// a gap, and a control class the dialogs do not show.
struct FakeControl {
  uint32_t id;
  uint32_t type;
  const char* name;
  int32_t minimum, maximum;
  uint32_t flags;
};
// The control query returns the first entry whose id is above the one asked about, so an entry out
// of id order would be passed over.
constexpr FakeControl kControls[] = {
    {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 0},
    {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 255, V4L2_CTRL_FLAG_DISABLED},
    {V4L2_CID_AUTOGAIN, V4L2_CTRL_TYPE_BOOLEAN, "Gain, Automatic", 0, 1, 0},
    {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 0},
    {V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0},
};

// Gives reading and setting one place to work on. The automatic gain is a bool and is handled by
// the caller; null means that the camera has no such control to read or set.
int32_t* controlValue(uint32_t id) {
  switch (id) {
  case V4L2_CID_BRIGHTNESS:
    return &camera.brightness;
  case V4L2_CID_POWER_LINE_FREQUENCY:
    return &camera.powerLine;
  default:
    return nullptr;
  }
}

int fakeOpen(const char* path, int) {
  // The fixture also lists a second path, which fails here and so stands for a device that is
  // absent.
  if (camera.unplugged || std::strcmp(path, "/dev/video-fake") != 0) {
    errno = ENOENT;
    return -1;
  }
  ++camera.opens;
  return kFd;
}

int fakeClose(int) {
  return 0;
}

std::vector<uint32_t> offeredFormats() {
  if (!camera.formats.empty()) {
    return camera.formats;
  }
  if (camera.yvu9) {
    return {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YVU410};
  }
  return {V4L2_PIX_FMT_BGR24};
}

// A driver's nearest size: the largest offered that is not larger than asked, else the smallest.
std::pair<uint32_t, uint32_t> nearest(uint32_t w, uint32_t h) {
  // A fixed answer wins over a range, and a range over the discrete sizes.
  if (camera.answers) {
    return *camera.answers;
  }
  if (camera.stepwise) {
    const v4l2_frmsize_stepwise& r = *camera.stepwise;
    // Each side is limited on its own: 4000 x 100 in a range from 160 x 120 to 1920 x 1080 gives
    // 1920 x 120.
    return {std::clamp(w, r.min_width, r.max_width), std::clamp(h, r.min_height, r.max_height)};
  }
  // 0 x 0 stands for nothing found yet and is smaller than any real size.
  std::pair<uint32_t, uint32_t> best{0, 0};
  for (const auto& s : camera.sizes) {
    if (s.first <= w && s.second <= h && s.first * s.second > best.first * best.second) {
      best = s;
    }
  }
  // With 2560 x 1440 and 640 x 480 offered and 320 x 240 asked, none fits, so the last entry, 640
  // x 480, is the answer.
  return best.first != 0 ? best : camera.sizes.back();
}

int fakeIoctl(int, unsigned long request, void* argument) {
  switch (request) {
  case VIDIOC_QUERYCAP: {
    auto* caps = static_cast<v4l2_capability*>(argument);
    std::strcpy(reinterpret_cast<char*>(caps->card), "Fake Cam");
    // Reads back as 5.10.3, one byte each for the minor and patch numbers.
    caps->version = (5U << 16) | (10U << 8) | 3U;
    caps->capabilities =
        V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE | (camera.streaming ? V4L2_CAP_STREAMING : 0U);
    return 0;
  }
  case VIDIOC_ENUM_FMT: {
    auto* desc = static_cast<v4l2_fmtdesc*>(argument);
    const std::vector<uint32_t> formats = offeredFormats();
    // EINVAL for an index past the end is how a V4L2 listing tells its caller to stop.
    if (desc->index >= formats.size()) {
      errno = EINVAL;
      return -1;
    }
    desc->pixelformat = formats[desc->index];
    return 0;
  }
  case VIDIOC_ENUM_FRAMEINTERVALS: {
    auto* e = static_cast<v4l2_frmivalenum*>(argument);
    if (e->index >= camera.rates.size()) {
      errno = EINVAL;
      return -1;
    }
    e->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    // V4L2 lists the time between frames rather than the rate, so 30 frames a second is 1/30 of a
    // second.
    e->discrete = {1, camera.rates[e->index]};
    return 0;
  }
  case VIDIOC_S_PARM:
    // Keeping the denominator alone is enough for intervals of 1/rate, the only kind listed above.
    camera.rateSet = static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe.denominator;
    return 0;
  case VIDIOC_ENUM_FRAMESIZES: {
    auto* e = static_cast<v4l2_frmsizeenum*>(argument);
    // A range is a single entry at index 0; every later index ends the listing.
    if (camera.stepwise && e->index == 0) {
      e->type = V4L2_FRMSIZE_TYPE_STEPWISE;
      e->stepwise = *camera.stepwise;
      return 0;
    }
    if (camera.stepwise || e->index >= camera.sizes.size()) {
      errno = EINVAL;
      return -1;
    }
    e->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    e->discrete.width = camera.sizes[e->index].first;
    e->discrete.height = camera.sizes[e->index].second;
    return 0;
  }
  case VIDIOC_S_FMT: {
    auto& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
    // As with a real driver, the stream must be stopped and the buffers let go before the format
    // changes. A mode change that skips either step fails here.
    if (camera.streamOn || !camera.buffers.empty()) {
      errno = EBUSY;
      return -1;
    }
    // Both arguments are read before either side is assigned, so the new width cannot affect the
    // search for the height.
    std::tie(pix.width, pix.height) = nearest(pix.width, pix.height);
    const std::vector<uint32_t> formats = offeredFormats();
    // A format the camera lacks is replaced, not refused, so the caller has to read the result
    // back instead of trusting its request.
    if (std::find(formats.begin(), formats.end(), pix.pixelformat) == formats.end()) {
      pix.pixelformat = V4L2_PIX_FMT_BGR24;
    }
    const bool yvu9 = pix.pixelformat == V4L2_PIX_FMT_YVU410;
    const bool yuyv = pix.pixelformat == V4L2_PIX_FMT_YUYV;
    // YUYV rows carry 16 bytes of padding, as cameras' rows sometimes do.
    pix.bytesperline = yvu9 ? pix.width : yuyv ? 2 * pix.width + 16 : 3 * pix.width;
    // YVU9 has 9 bits a pixel: 320 x 240 takes 86400 bytes. YUYV at 1280 x 720 has rows of 2576
    // bytes with the padding, 1854720 in all.
    pix.sizeimage = yvu9 ? pix.width * pix.height * 9 / 8 : pix.bytesperline * pix.height;
    camera.width = pix.width;
    camera.height = pix.height;
    camera.pixelFormat = pix.pixelformat;
    return 0;
  }
  case VIDIOC_QUERYCTRL: {
    auto* q = static_cast<v4l2_queryctrl*>(argument);
    // The flag asks for the control after this id; without its bit the plain id is left to
    // compare, and 0 starts at the first control.
    const uint32_t after = q->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
    for (const FakeControl& c : kControls) {
      // Disabled controls and classes are handed out as well, so leaving them out is up to the
      // library.
      if (c.id > after) {
        *q = v4l2_queryctrl{};
        q->id = c.id;
        q->type = c.type;
        std::strcpy(reinterpret_cast<char*>(q->name), c.name);
        q->minimum = c.minimum;
        q->maximum = c.maximum;
        q->step = 1;
        q->default_value = c.minimum;
        q->flags = c.flags;
        return 0;
      }
    }
    errno = EINVAL;
    return -1;
  }
  case VIDIOC_QUERYMENU: {
    auto* m = static_cast<v4l2_querymenu*>(argument);
    const char* items[] = {"Disabled", nullptr, "60 Hz"};
    // The range is checked before the array is indexed. The null entry makes index 1 fail although
    // index 2 exists, so a caller must not stop at the first gap.
    if (m->id != V4L2_CID_POWER_LINE_FREQUENCY || m->index > 2 || items[m->index] == nullptr) {
      errno = EINVAL;
      return -1;
    }
    std::strcpy(reinterpret_cast<char*>(m->name), items[m->index]);
    return 0;
  }
  case VIDIOC_G_CTRL:
  case VIDIOC_S_CTRL: {
    auto* c = static_cast<v4l2_control*>(argument);
    if (c->id == V4L2_CID_AUTOGAIN) {
      if (request == VIDIOC_S_CTRL) {
        camera.autoGain = c->value != 0;
      }
      // After setting, the value in force goes back to the caller: any number other than 0 becomes
      // 1.
      c->value = camera.autoGain ? 1 : 0;
      return 0;
    }
    int32_t* value = controlValue(c->id);
    if (value == nullptr) {
      errno = EINVAL;
      return -1;
    }
    if (request == VIDIOC_S_CTRL) {
      *value = c->value;
    }
    c->value = *value;
    return 0;
  }
  case VIDIOC_REQBUFS: {
    auto* r = static_cast<v4l2_requestbuffers*>(argument);
    if (!camera.streaming) {
      errno = EINVAL;
      return -1;
    }
    // The buffers stay empty until they are mapped. A count of 0 leaves none, which also frees the
    // format for a change.
    camera.buffers.assign(r->count, std::vector<uint8_t>());
    camera.queued.clear();
    return 0;
  }
  case VIDIOC_QUERYBUF: {
    auto* b = static_cast<v4l2_buffer*>(argument);
    // Four bytes a pixel is more than a frame fills, so the length of a picture has to come from
    // `bytesused` and not from the buffer.
    b->length = static_cast<uint32_t>(4 * camera.width * camera.height);
    // The offset is simply the index, by which fakeMmap finds the buffer again.
    b->m.offset = b->index;
    return 0;
  }
  case VIDIOC_QBUF:
    camera.queued.push_back(static_cast<v4l2_buffer*>(argument)->index);
    return 0;
  case VIDIOC_STREAMON:
  case VIDIOC_STREAMOFF:
    camera.streamOn = request == VIDIOC_STREAMON;
    return 0;
  case VIDIOC_DQBUF: {
    auto* b = static_cast<v4l2_buffer*>(argument);
    if (camera.unplugged) {
      errno = ENODEV;
      return -1;
    }
    // A buffer that is not queued again after use is lost to the driver; once all are out, no
    // further frame comes.
    if (!camera.streamOn || camera.queued.empty()) {
      errno = EAGAIN;
      return -1;
    }
    b->index = camera.queued.front();
    camera.queued.erase(camera.queued.begin());
    // Each row filled with its row number, top row first.
    std::vector<uint8_t>& buffer = camera.buffers[b->index];
    // The MJPEG case uses the BGR24 row length too, but its bytes are only filler: the tests look
    // at the length of such a frame.
    const std::size_t row =
        camera.pixelFormat == V4L2_PIX_FMT_YUYV ? 2 * camera.width + 16 : 3 * camera.width;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // The row number wraps at 256, so row 719 is filled with 207.
      buffer[i] = static_cast<uint8_t>(i / row);
    }
    // A compressed picture's length does not follow from its size, so a fixed number stands for it
    // at every resolution.
    b->bytesused = camera.pixelFormat == V4L2_PIX_FMT_MJPEG
                       ? 5000U
                       : static_cast<uint32_t>(row * camera.height);
    return 0;
  }
  default:
    // ENOTTY is the usual answer to a request that a driver does not know.
    errno = ENOTTY;
    return -1;
  }
}

void* fakeMmap(void*, std::size_t length, int, int, int, off_t offset) {
  // An offset that names no requested buffer throws here. The returned address holds until the
  // buffer list is cleared or requested anew.
  std::vector<uint8_t>& buffer = camera.buffers.at(static_cast<std::size_t>(offset));
  buffer.resize(length);
  return buffer.data();
}

int fakeMunmap(void*, std::size_t) {
  // The first unmapping drops all the buffers, and those that follow find nothing left to do.
  camera.buffers.clear();
  return 0;
}

// Each row of the device's frame is filled with its row number, top row first.
ssize_t fakeRead(int, void* buffer, std::size_t size) {
  if (camera.failingReads > 0) {
    --camera.failingReads;
    errno = EIO;
    return -1;
  }
  // Rows carry no padding on this path: three bytes a pixel for BGR24 and one for the luma of
  // YVU9.
  const std::size_t row =
      camera.pixelFormat == V4L2_PIX_FMT_BGR24 ? 3 * camera.width : camera.width;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(i / row);
  }
  // The whole request is always filled; there are no short reads.
  return static_cast<ssize_t>(size);
}

int fakePoll(int, int) {
  // Always ready, so no test waits for a frame; failures show up in the read or the dequeue
  // instead.
  return 1;
}

const korrin::platform::V4l2Io fakeIo{fakeOpen, fakeClose, fakeIoctl, fakeRead,
                                      fakePoll, fakeMmap,  fakeMunmap};

class V4l2 : public testing::Test {
protected:
  void SetUp() override {
    // Clears whatever the test before left in the global camera. Tests change it further before
    // they connect.
    camera = FakeCamera{};
    camera.sizes = {{640, 480}, {320, 240}, {160, 120}};
    korrin::platform::setV4l2Io(&fakeIo);
    // Naming the devices keeps the machine's own cameras out of the tests. Only the first path can
    // be opened.
    setenv("KORRIN32_DRIVERS", "/dev/video-fake,/dev/video-absent", 1);
    // Room for one 320 x 240 frame of 24 bits: 320 * 240 * 3.
    MIPTVInitImageBuf(230400);
  }
  void TearDown() override {
    // Closing has to come before the fake is taken out, so that an open device is let go through
    // the table that opened it.
    MIPTVCloseCapture(window_);
    korrin::platform::setV4l2Io(nullptr);
  }
  int32_t connect() {
    char name[80], version[80];
    MIPTGetVideoDriverDesc(0, name, version);
    window_ = MIPTVCreateCaptureWindow(0, 0, 160, 120, 0, 10);
    const int32_t r = MIPTVDriverConnect(window_, 0, &caps_);
    MIPTVInitCapture(0, 0);
    // The result is that of the connection alone; setting up the capture comes after it and is not
    // checked.
    return r;
  }
  int32_t window_ = 0;
  // Starts at -1 so that a 0 found later proves that the connection wrote it.
  int32_t caps_ = -1;
};

TEST_F(V4l2, EnumerationNamesTheCardAndTheDriverVersion) {
  char name[80], version[80];
  ASSERT_NE(MIPTGetVideoDriverDesc(0, name, version), 0);
  EXPECT_STREQ(name, "Fake Cam");
  EXPECT_STREQ(version, "5.10.3");
  EXPECT_EQ(MIPTGetVideoDriverDesc(1, name, version), 0) << "a device that cannot be opened";
}

struct Negotiation {
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  bool yvu9;
  int32_t width, height, bits, compression;
};

TEST_F(V4l2, ConnectNegotiatesTheLargestSizeUpTo320x240) {
  // In the second row 160 x 120 is taken although 176 x 144 is larger; the third shows that 176 x
  // 144 serves when it is the only one small enough. The last prefers YVU9 to BGR24 where both are
  // offered.
  for (const Negotiation& n : {
           Negotiation{{{640, 480}, {320, 240}, {160, 120}}, false, 320, 240, 24, 0},
           Negotiation{{{640, 480}, {176, 144}, {160, 120}}, false, 160, 120, 24, 0},
           Negotiation{{{640, 480}, {176, 144}}, false, 176, 144, 24, 0},
           Negotiation{{{320, 240}}, true, 320, 240, 9, KORRIN32_FOURCC_YVU9},
       }) {
    camera.sizes = n.sizes;
    camera.yvu9 = n.yvu9;
    ASSERT_NE(connect(), 0);
    EXPECT_EQ(caps_, 0) << "no overlay, no dialogs without a provider";
    int32_t w = 0, h = 0, b = 0, c = -1;
    GetVidDevHW(window_, &w, &h, &b, &c);
    EXPECT_EQ(w, n.width);
    EXPECT_EQ(h, n.height);
    EXPECT_EQ(b, n.bits);
    EXPECT_EQ(c, n.compression);
    // Each round needs a window of its own, since the sizes are negotiated at connection.
    MIPTVCloseCapture(window_);
  }
}

TEST_F(V4l2, CameraWithOnlyLargeSizesConnectsInItsDefaultMode) {
  camera.sizes = {{2560, 1440}, {640, 480}};
  ASSERT_NE(connect(), 0);
  int32_t w = 0, h = 0;
  GetVidDevHW(window_, &w, &h, nullptr, nullptr);
  // The size limit gives way here: the fake answers a request for anything smaller with its last
  // size.
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
}

TEST_F(V4l2, FramesAreTurnedBottomUp) {
  camera.sizes = {{160, 120}};
  ASSERT_NE(connect(), 0);
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  std::vector<uint8_t> frame(57600);
  ASSERT_EQ(MIPTVGetImage(frame.data(), 57600), 57600);
  // The device numbers its 120 rows from 0, so a first byte of 119 shows the order reversed.
  EXPECT_EQ(frame[0], 119) << "the device's last row comes first";
  EXPECT_EQ(frame[57599], 0);
}

TEST_F(V4l2, ReadErrorFailsTheGrabAndTheNextGrabReopens) {
  ASSERT_NE(connect(), 0);
  // Taken after connecting, because listing and connecting open the device too.
  const int opens = camera.opens;
  camera.failingReads = 1;
  EXPECT_EQ(MIPTVGrabFrame(window_), 0);
  EXPECT_EQ(MIPTVGetFrameNum(), 0) << "no frame, no count";
  EXPECT_NE(MIPTVGrabFrame(window_), 0);
  EXPECT_EQ(camera.opens, opens + 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 1);
}

TEST_F(V4l2, UnpluggedCameraFailsUntilItComesBack) {
  ASSERT_NE(connect(), 0);
  // The failed read makes the library give the device up; the grabs after it then fail because it
  // cannot be opened.
  camera.failingReads = 1;
  camera.unplugged = true;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(MIPTVGrabFrame(window_), 0);
  }
  camera.unplugged = false;
  EXPECT_NE(MIPTVGrabFrame(window_), 0);
  EXPECT_EQ(MIPTVGetFrameNum(), 1);
}

TEST_F(V4l2, FormatsAreTheListedSizesUpTo320x240AndTheChosenOneIsKept) {
  camera.yvu9 = true;
  ASSERT_NE(connect(), 0);
  KORRIN32_FORMAT formats[8];
  // Two formats at two sizes each, YVU9 first; 640 x 480 is above the limit and left out.
  ASSERT_EQ(MIPTVDriverFormats(window_, formats, 8), 4);
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> listed = {
      {320, 240, 9}, {160, 120, 9}, {320, 240, 24}, {160, 120, 24}};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(std::make_tuple(formats[i].width, formats[i].height, formats[i].bitCount), listed[i]);
  }
  // Counted from 0, this is the last of the four listed above.
  ASSERT_NE(MIPTVDriverSetFormat(window_, 3), 0);
  int32_t w = 0, h = 0, b = 0, c = -1;
  GetVidDevHW(window_, &w, &h, &b, &c);
  EXPECT_EQ(std::make_tuple(w, h, b, c), std::make_tuple(160, 120, 24, 0));
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  std::vector<uint8_t> frame(230400);
  // The result is the frame's own length, 160 * 120 * 3, not the room offered.
  EXPECT_EQ(MIPTVGetImage(frame.data(), 230400), 57600);

  // A camera that was unplugged comes back with the chosen format, not the largest.
  camera.failingReads = 1;
  EXPECT_EQ(MIPTVGrabFrame(window_), 0);
  EXPECT_NE(MIPTVGrabFrame(window_), 0);
  EXPECT_EQ(std::make_tuple(camera.width, camera.height, camera.pixelFormat),
            std::make_tuple(160U, 120U, V4L2_PIX_FMT_BGR24));
  // An index past the end of the list is refused.
  EXPECT_EQ(MIPTVDriverSetFormat(window_, 9), 0);
}

TEST_F(V4l2, ControlsAreListedAndSetOnTheDevice) {
  ASSERT_NE(connect(), 0);
  KORRIN32_CONTROL controls[8];
  ASSERT_EQ(MIPTVDriverControls(window_, controls, 8), 3) << "no disabled control, no class";
  EXPECT_STREQ(controls[0].name, "Brightness");
  EXPECT_EQ(controls[0].kind, KORRIN32_CONTROL_INTEGER);
  EXPECT_EQ(controls[0].value, 128);
  EXPECT_EQ(controls[1].kind, KORRIN32_CONTROL_BOOLEAN);
  EXPECT_EQ(controls[1].value, 1);
  EXPECT_EQ(controls[2].kind, KORRIN32_CONTROL_MENU);
  char item[32];
  EXPECT_NE(MIPTVDriverControlItem(window_, controls[2].id, 2, item, sizeof item), 0);
  EXPECT_STREQ(item, "60 Hz");
  EXPECT_EQ(MIPTVDriverControlItem(window_, controls[2].id, 1, item, sizeof item), 0)
      << "an item the camera skips";

  EXPECT_NE(MIPTVDriverSetControl(window_, V4L2_CID_BRIGHTNESS, 200), 0);
  EXPECT_EQ(camera.brightness, 200);
  EXPECT_NE(MIPTVDriverSetControl(window_, V4L2_CID_AUTOGAIN, 0), 0);
  EXPECT_FALSE(camera.autoGain);
  EXPECT_EQ(MIPTVDriverSetControl(window_, V4L2_CID_HUE, 3), 0) << "a control it does not have";
}

/// A streaming camera of today: YUYV, MJPEG and libv4l2's BGR24 at four sizes and two rates.
class V4l2Modes : public V4l2 {
protected:
  void SetUp() override {
    // Must come first, since it resets the camera that the lines below describe.
    V4l2::SetUp();
    camera.streaming = true;
    camera.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_BGR24};
    camera.sizes = {{1920, 1080}, {1280, 720}, {640, 480}, {320, 240}};
    // The base fixture's buffer holds only 320 x 240; this one has room for a 1080p frame of 24
    // bits.
    MIPTVInitImageBuf(1920 * 1080 * 3);
  }
  std::vector<KORRIN32_MODE> modes() const {
    // The first call, with no room given, only returns the number of modes; the second fills the
    // list.
    std::vector<KORRIN32_MODE> list(
        static_cast<std::size_t>(MIPTVDriverModes(window_, nullptr, 0)));
    MIPTVDriverModes(window_, list.data(), static_cast<int32_t>(list.size()));
    return list;
  }
  static std::vector<std::pair<int32_t, int32_t>> sizesOf(const std::vector<KORRIN32_MODE>& list,
                                                          int32_t pixels) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const KORRIN32_MODE& m : list) {
      const std::pair<int32_t, int32_t> size{m.format.width, m.format.height};
      // A size comes up once for each rate, so repeats are dropped while the listed order is kept.
      if (m.pixels == pixels && std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
        sizes.push_back(size);
      }
    }
    return sizes;
  }
};

TEST_F(V4l2Modes, EverySizeAndRateIsListedAndTheDefaultsTakeMjpegAt1080p) {
  ASSERT_NE(connect(), 0);
  int32_t w = 0, h = 0, b = 0;
  GetVidDevHW(window_, &w, &h, &b, nullptr);
  EXPECT_EQ(std::make_tuple(w, h, b), std::make_tuple(320, 240, 24)) << "connects as always";

  const std::vector<KORRIN32_MODE> list = modes();
  // Three formats, four sizes and two rates give 24 modes.
  EXPECT_EQ(list.size(), 3U * 4 * 2);
  EXPECT_EQ(sizesOf(list, KORRIN32_PIXELS_YUYV),
            (std::vector<std::pair<int32_t, int32_t>>{
                {1920, 1080}, {1280, 720}, {640, 480}, {320, 240}}));
  // The rate changes fastest: the second entry is the first one's size at the other rate.
  EXPECT_EQ(list[1].frameRate, 15);

  KORRIN32_MODE chosen{};
  // Zeros and AUTO leave the choice to the library. A result of 0 means the wish was met, as
  // against KORRIN32_MODE_NEAREST.
  ASSERT_EQ(MIPTVDriverChooseMode(window_, 0, 0, KORRIN32_PIXELS_AUTO, 0, &chosen), 0);
  EXPECT_EQ(chosen.pixels, KORRIN32_PIXELS_MJPEG);
  EXPECT_EQ(std::make_tuple(camera.width, camera.height, camera.pixelFormat, camera.rateSet),
            std::make_tuple(1920U, 1080U, V4L2_PIX_FMT_MJPEG, 30U));
  int32_t c = 0;
  GetVidDevHW(window_, &w, &h, &b, &c);
  EXPECT_EQ(std::make_tuple(w, h, b, c), std::make_tuple(1920, 1080, 24, KORRIN32_FOURCC_MJPG));
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  std::vector<uint8_t> frame(std::size_t{1920} * 1080 * 3);
  EXPECT_EQ(MIPTVGetImage(frame.data(), static_cast<int32_t>(frame.size())), 5000)
      << "an MJPEG frame is as long as the camera's picture";

  // YUYV rows come without the device's padding, top row first.
  ASSERT_EQ(MIPTVDriverChooseMode(window_, 1280, 720, KORRIN32_PIXELS_YUYV, 15, &chosen), 0);
  EXPECT_EQ(camera.rateSet, 15U);
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  ASSERT_EQ(MIPTVGetImage(frame.data(), static_cast<int32_t>(frame.size())), 1280 * 720 * 2);
  // A row of 1280 pixels is 2560 bytes, so row 1 starts at byte 2560. With the padding left in,
  // that byte would still belong to row 0 and be 0.
  EXPECT_EQ(frame[2559], 0);
  EXPECT_EQ(frame[2560], 1);
  EXPECT_EQ(frame[1280 * 720 * 2 - 1], 719 % 256);
}

TEST_F(V4l2Modes, AStepwiseRangeOffersItsLargestAndTheCommonSizesOnItsSteps) {
  // Width first, then height, each as minimum, maximum and step.
  camera.stepwise = v4l2_frmsize_stepwise{160, 1920, 8, 120, 1080, 8};
  ASSERT_NE(connect(), 0);
  EXPECT_EQ(sizesOf(modes(), KORRIN32_PIXELS_YUYV),
            (std::vector<std::pair<int32_t, int32_t>>{{1920, 1080},
                                                      {1280, 960},
                                                      {1280, 720},
                                                      {1024, 768},
                                                      {800, 600},
                                                      {640, 480},
                                                      {320, 240},
                                                      {160, 120}}));
  // 1000 x 700 lies within the range but is not a listed size, so the result must say that another
  // was taken.
  KORRIN32_MODE chosen{};
  EXPECT_EQ(MIPTVDriverChooseMode(window_, 1000, 700, KORRIN32_PIXELS_YUYV, 0, &chosen),
            KORRIN32_MODE_NEAREST);
  EXPECT_EQ(std::make_pair(chosen.format.width, chosen.format.height), std::make_pair(1024, 768));
}

TEST_F(V4l2Modes, ACameraThatAnswersAnotherSizeIsTakenAtThatSize) {
  ASSERT_NE(connect(), 0);
  // Set after connecting, so that only the mode change meets the unexpected answer.
  camera.answers = std::make_pair(1280U, 800U);
  KORRIN32_MODE chosen{};
  EXPECT_EQ(MIPTVDriverChooseMode(window_, 1920, 1080, KORRIN32_PIXELS_YUYV, 30, &chosen),
            KORRIN32_MODE_NEAREST);
  EXPECT_EQ(std::make_pair(chosen.format.width, chosen.format.height), std::make_pair(1280, 800));
  int32_t w = 0, h = 0;
  GetVidDevHW(window_, &w, &h, nullptr, nullptr);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1280, 800));
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  std::vector<uint8_t> frame(std::size_t{1920} * 1080 * 3);
  // The length follows the size the camera gave, 1280 * 800 * 2, and not the one asked for.
  EXPECT_EQ(MIPTVGetImage(frame.data(), static_cast<int32_t>(frame.size())), 1280 * 800 * 2);
}

TEST_F(V4l2Modes, ACameraThatDisappearsWhileStreamingComesBackInItsMode) {
  ASSERT_NE(connect(), 0);
  ASSERT_EQ(MIPTVDriverChooseMode(window_, 1280, 720, KORRIN32_PIXELS_YUYV, 15, nullptr), 0);
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  ASSERT_TRUE(camera.streamOn);
  camera.unplugged = true;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(MIPTVGrabFrame(window_), 0);
  }
  // Without this the format could not be set on return, as the fake refuses it while streaming or
  // while buffers are held.
  EXPECT_FALSE(camera.streamOn) << "the stream is stopped and the device let go";
  camera.unplugged = false;
  ASSERT_NE(MIPTVGrabFrame(window_), 0);
  EXPECT_EQ(std::make_tuple(camera.width, camera.height, camera.pixelFormat, camera.rateSet),
            std::make_tuple(1280U, 720U, V4L2_PIX_FMT_YUYV, 15U));
  EXPECT_TRUE(camera.streamOn);
  // One frame before the loss and one after; the three failed grabs are not counted.
  EXPECT_EQ(MIPTVGetFrameNum(), 2);
}

/// What a frame tap was handed: the frame's bytes as it saw them, and where they lay.
struct Tapped {
  std::vector<uint8_t> bytes;
  // Kept only to compare addresses; the bytes are copied because the memory may be reused after
  // the call.
  const uint8_t* at = nullptr;
};

void keepTapped(int32_t, const KORRIN32_FORMAT*, const uint8_t* bytes, int32_t length,
                void* context) {
  auto* tapped = static_cast<Tapped*>(context);
  tapped->bytes.assign(bytes, bytes + length);
  tapped->at = bytes;
}

bool inMappedBuffer(const uint8_t* at) {
  // Gives an answer only while the buffers are mapped, since unmapping empties the list it
  // searches.
  return std::any_of(camera.buffers.begin(), camera.buffers.end(),
                     [at](const std::vector<uint8_t>& buffer) {
                       return at >= buffer.data() && at < buffer.data() + buffer.size();
                     });
}

// A frame grabbed for the tap alone is read where the camera put it when its bytes already are
// the frame; YUYV rows with the device's padding are unpacked first, as a grab unpacks them.
TEST_F(V4l2Modes, TheTapReadsTightFramesInTheMappedBufferAndPaddedOnesUnpacked) {
  ASSERT_NE(connect(), 0);
  struct Case {
    int32_t pixels;
    bool inPlace;
    std::size_t length;
  };
  for (const Case c : {Case{KORRIN32_PIXELS_MJPEG, true, 5000},
                       Case{KORRIN32_PIXELS_YUYV, false, std::size_t{1280} * 720 * 2}}) {
    SCOPED_TRACE(c.pixels);
    ASSERT_EQ(MIPTVDriverChooseMode(window_, 1280, 720, c.pixels, 15, nullptr), 0);
    Tapped tapped;
    ASSERT_NE(MIPTVSetFrameTap(window_, 10, keepTapped, &tapped), 0);
    // A new tap's first grab is due at once, so a single dispatch is enough to deliver a frame.
    MIPTPlatformDispatch();
    // The tap holds a pointer to the local `tapped`, so it has to be removed before the round
    // ends.
    ASSERT_EQ(MIPTVSetFrameTap(window_, 0, nullptr, nullptr), 1);
    ASSERT_EQ(tapped.bytes.size(), c.length);
    // Checked before the next round changes the mode, which would replace the buffers.
    EXPECT_EQ(inMappedBuffer(tapped.at), c.inPlace);
    if (c.pixels == KORRIN32_PIXELS_YUYV) {
      EXPECT_EQ(std::make_pair(tapped.bytes[2559], tapped.bytes[2560]),
                std::make_pair(uint8_t{0}, uint8_t{1}))
          << "rows without the device's padding";
    }
  }
}

} // namespace
