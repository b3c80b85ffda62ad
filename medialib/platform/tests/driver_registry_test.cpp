/*
 * Feeds driver lists and device paths to enumerateDrivers and compares the entries it returns with
 * the expected ones, against made-up device nodes. The fixture puts a fake V4L2 table in place
 * before each case and takes it out afterwards. In the fake, the path decides what opening gives,
 * and the descriptor it returns decides what the capability query answers, so the two functions
 * must agree on the Node values.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <string>
#include <vector>

#include "platform/driver_registry.h"
#include "platform/v4l2_io.h"

namespace {

using korrin::platform::DriverEntry;

/// The nodes of a machine: a camera, a UVC camera's metadata node, a node the user may not
/// open and a node that is no V4L2 device. Every other path names nothing.
enum Node { Camera = 10, Metadata, NotV4l2 };

int fakeOpen(const char* path, int) {
  const std::string p(path);
  if (p == "/dev/video0") {
    return Camera;
  }
  if (p == "/dev/video1") {
    return Metadata;
  }
  if (p == "/dev/video2") {
    // The error code matters: this one keeps the node in the list with its reason as the version
    // text, while ENOENT below makes a named path drop out of it.
    errno = EACCES;
    return -1;
  }
  if (p == "/dev/video3") {
    return NotV4l2;
  }
  errno = ENOENT;
  return -1;
}

int fakeIoctl(int fd, unsigned long request, void* argument) {
  // A file that is no V4L2 device answers the query with ENOTTY, which the last case expects to
  // read as "not a video device".
  if (request != VIDIOC_QUERYCAP || fd == NotV4l2) {
    errno = ENOTTY;
    return -1;
  }
  auto* caps = static_cast<v4l2_capability*>(argument);
  *caps = {};
  std::strcpy(reinterpret_cast<char*>(caps->card), fd == Camera ? "Cam A" : "Cam A meta");
  // The kernel packs a version as major, minor and patch, so this reads back as 6.1.0.
  caps->version = (6U << 16) | (1U << 8);
  caps->capabilities = fd == Camera ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE;
  return 0;
}

// The members are given by position: open, close, ioctl, read, poll, mmap, munmap. Listing needs
// no frames, so the last four are mere stubs.
const korrin::platform::V4l2Io fakeIo{
    fakeOpen,
    [](int) { return 0; },
    fakeIoctl,
    [](int, void*, std::size_t) -> ssize_t { return -1; },
    [](int, int) { return 0; },
    [](void*, std::size_t, int, int, int, off_t) -> void* { return nullptr; },
    [](void*, std::size_t) { return 0; }};

struct Case {
  const char* what;
  const char* list; ///< null: the variable unset
  std::vector<std::string> devicePaths;
  std::vector<std::string> expected; ///< "item|name|version" of each driver
};

const char* const kVirtual = "virtual:rgb24-320x240|Korrin32 Virtual Camera 320 x 240 "
                             "RGB24|Korrin32 virtual camera 1.0";

// One string per driver lets a failed comparison print readable entries.
std::string shown(const DriverEntry& e) {
  return e.item + "|" + e.name + "|" + e.version;
}

class DriverList : public testing::TestWithParam<Case> {
protected:
  void SetUp() override { korrin::platform::setV4l2Io(&fakeIo); }
  void TearDown() override { korrin::platform::setV4l2Io(nullptr); }
};

TEST_P(DriverList, ListsWhatTheMachineHas) {
  const Case& c = GetParam();
  std::vector<std::string> listed;
  for (const DriverEntry& e : korrin::platform::enumerateDrivers(c.list, c.devicePaths)) {
    listed.push_back(shown(e));
  }
  // Comparing whole vectors checks the order and the number of entries too.
  EXPECT_EQ(listed, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Enumeration, DriverList,
    testing::Values(
        Case{"no node at all: the virtual camera", nullptr, {}, {kVirtual}},
        Case{"a metadata node is no capture node", nullptr, {"/dev/video1"}, {kVirtual}},
        Case{"a camera, without the virtual camera beside it",
             nullptr,
             {"/dev/video0", "/dev/video1"},
             {"/dev/video0|Cam A|6.1.0"}},
        Case{"a node that does not work stays, and no test pattern takes its place",
             nullptr,
             {"/dev/video2"},
             {"/dev/video2|/dev/video2|not working: Permission denied"}},
        Case{"named items in order; what names nothing is skipped",
             "/dev/video3, /dev/absent,virtual:quickcam4,/dev/video1",
             {"/dev/video0"},
             {"/dev/video3|/dev/video3|not working: not a video device",
              "virtual:quickcam4|QuickCam Virtual 4-bit grey|Korrin32 virtual camera 1.0",
              "/dev/video1|/dev/video1|not working: Cam A meta does not capture video"}}));

} // namespace
