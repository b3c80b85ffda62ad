#include "platform/v4l2_camera.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/videodev2.h>
#include <utility>

#include "korrin32.h"
#include "platform/v4l2_io.h"

namespace korrin::platform {
namespace {

constexpr std::uint32_t kMaxWidth = 320;
constexpr std::uint32_t kMaxHeight = 240;
// A camera that delivers nothing for this long has stalled; the grab fails instead of hanging.
constexpr int kFrameTimeoutMs = 2000;

struct Size {
  std::uint32_t width, height;
};
constexpr Size kPreferredSizes[] = {{320, 240}, {160, 120}};

int xioctl(int fd, unsigned long request, void* argument) {
  int r = 0;
  do {
    r = v4l2Io().ioctl(fd, request, argument);
  } while (r < 0 && errno == EINTR);
  return r;
}

/// An open device that closes itself.
class DeviceFd {
public:
  explicit DeviceFd(const std::string& path)
      : fd_(v4l2Io().open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~DeviceFd() {
    if (fd_ >= 0) {
      v4l2Io().close(fd_);
    }
  }
  DeviceFd(const DeviceFd&) = delete;
  DeviceFd& operator=(const DeviceFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

bool offersFormat(int fd, std::uint32_t pixelFormat) {
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    if (desc.pixelformat == pixelFormat) {
      return true;
    }
  }
  return false;
}

bool fits(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= kMaxWidth && height <= kMaxHeight;
}

/// Discrete sizes the camera lists that fit, largest first.
std::vector<Size> listedSizes(int fd, std::uint32_t pixelFormat) {
  std::vector<Size> sizes;
  v4l2_frmsizeenum e{};
  e.pixel_format = pixelFormat;
  for (e.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &e) == 0; ++e.index) {
    if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE && fits(e.discrete.width, e.discrete.height)) {
      sizes.push_back({e.discrete.width, e.discrete.height});
    }
  }
  std::stable_sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
    return a.width * a.height > b.width * b.height;
  });
  return sizes;
}

std::string versionText(std::uint32_t version) {
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

std::string cardName(const v4l2_capability& caps) {
  const auto* card = reinterpret_cast<const char*>(caps.card);
  return std::string(card, strnlen(card, sizeof caps.card));
}

bool canCapture(const v4l2_capability& caps) {
  const std::uint32_t c =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  return (c & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

} // namespace

std::optional<DriverEntry> describeV4l2Device(const std::string& path) {
  DeviceFd fd(path);
  v4l2_capability caps{};
  if (fd.get() < 0 || xioctl(fd.get(), VIDIOC_QUERYCAP, &caps) != 0 || !canCapture(caps)) {
    return std::nullopt;
  }
  return DriverEntry{path, cardName(caps), versionText(caps.version)};
}

std::vector<std::string> v4l2DevicePaths() {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    const char* digits = name.c_str() + 5;
    const char* end = name.c_str() + name.size();
    if (name.starts_with("video") && name.size() > 5 &&
        std::from_chars(digits, end, number).ptr == end) {
      found.emplace_back(number, entry.path().string());
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (auto& [number, path] : found) {
    paths.push_back(std::move(path));
  }
  return paths;
}

std::unique_ptr<V4l2Camera> V4l2Camera::connect(const std::string& path) {
  std::unique_ptr<V4l2Camera> camera(new V4l2Camera(path));
  if (!camera->open()) {
    return nullptr;
  }
  camera->connected_ = std::chrono::steady_clock::now();
  return camera;
}

V4l2Camera::~V4l2Camera() {
  close();
}

bool V4l2Camera::open() {
  DeviceFd fd(path_);
  v4l2_capability caps{};
  if (fd.get() < 0 || xioctl(fd.get(), VIDIOC_QUERYCAP, &caps) != 0 || !canCapture(caps)) {
    return false;
  }
  fd_ = fd.release();
  if (!negotiate()) {
    close();
    return false;
  }
  return true;
}

bool V4l2Camera::setMode(const Mode& mode, bool exact) {
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.width = mode.width;
  f.fmt.pix.height = mode.height;
  f.fmt.pix.pixelformat = mode.pixelFormat;
  f.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(fd_, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != mode.pixelFormat ||
      !fits(f.fmt.pix.width, f.fmt.pix.height) ||
      (exact && (f.fmt.pix.width != mode.width || f.fmt.pix.height != mode.height))) {
    return false;
  }
  const bool yvu9 = mode.pixelFormat == V4L2_PIX_FMT_YVU410;
  format_ =
      yvu9 ? VideoFormat{static_cast<std::int32_t>(f.fmt.pix.width),
                         static_cast<std::int32_t>(f.fmt.pix.height), 9, KORRIN32_FOURCC_YVU9,
                         FrameLayout::Yvu9}
           : VideoFormat{static_cast<std::int32_t>(f.fmt.pix.width),
                         static_cast<std::int32_t>(f.fmt.pix.height), 24, 0, FrameLayout::Bgr24};
  const std::size_t tight = static_cast<std::size_t>(format_.width) * (yvu9 ? 1 : 3);
  bytesPerLine_ = std::max<std::size_t>(f.fmt.pix.bytesperline, tight);
  raw_.resize(std::max<std::size_t>(f.fmt.pix.sizeimage,
                                    bytesPerLine_ * static_cast<std::size_t>(format_.height)));
  frame_.resize(frameBytes(format_));
  return true;
}

bool V4l2Camera::negotiate() {
  if (chosen_ && setMode(*chosen_, true)) {
    return true;
  }
  const bool yvu9 = offersFormat(fd_, V4L2_PIX_FMT_YVU410);
  const std::uint32_t pixelFormat = yvu9 ? V4L2_PIX_FMT_YVU410 : V4L2_PIX_FMT_BGR24;
  std::vector<Size> candidates(std::begin(kPreferredSizes), std::end(kPreferredSizes));
  const std::vector<Size> listed = listedSizes(fd_, pixelFormat);
  candidates.insert(candidates.end(), listed.begin(), listed.end());

  // First a size the camera takes as asked; failing that, whatever fitting size it offers
  // instead of the largest one (cameras that list no sizes).
  for (const Size& size : candidates) {
    if (setMode({pixelFormat, size.width, size.height}, true)) {
      return true;
    }
  }
  return setMode({pixelFormat, kPreferredSizes[0].width, kPreferredSizes[0].height}, false);
}

std::vector<V4l2Camera::Mode> V4l2Camera::listedModes() const {
  std::vector<Mode> found;
  if (fd_ < 0) {
    return found;
  }
  for (const std::uint32_t pixelFormat : {V4L2_PIX_FMT_YVU410, V4L2_PIX_FMT_BGR24}) {
    // libv4l2 lists the formats it converts to among the camera's own.
    if (!offersFormat(fd_, pixelFormat)) {
      continue;
    }
    for (const Size& size : listedSizes(fd_, pixelFormat)) {
      found.push_back({pixelFormat, size.width, size.height});
    }
  }
  const std::uint32_t current =
      format_.layout == FrameLayout::Yvu9 ? V4L2_PIX_FMT_YVU410 : V4L2_PIX_FMT_BGR24;
  const auto width = static_cast<std::uint32_t>(format_.width);
  const auto height = static_cast<std::uint32_t>(format_.height);
  if (std::none_of(found.begin(), found.end(), [&](const Mode& m) {
        return m.pixelFormat == current && m.width == width && m.height == height;
      })) {
    found.insert(found.begin(), {current, width, height});
  }
  return found;
}

std::vector<VideoFormat> V4l2Camera::formats() const {
  std::vector<VideoFormat> list;
  for (const Mode& mode : listedModes()) {
    const bool yvu9 = mode.pixelFormat == V4L2_PIX_FMT_YVU410;
    list.push_back({static_cast<std::int32_t>(mode.width), static_cast<std::int32_t>(mode.height),
                    static_cast<std::uint16_t>(yvu9 ? 9 : 24), yvu9 ? KORRIN32_FOURCC_YVU9 : 0U,
                    yvu9 ? FrameLayout::Yvu9 : FrameLayout::Bgr24});
  }
  return list;
}

bool V4l2Camera::selectFormat(std::size_t index) {
  const std::vector<Mode> available = listedModes();
  if (index >= available.size()) {
    return false;
  }
  const VideoFormat before = format_;
  if (!setMode(available[index], true)) {
    // The camera refused: ask for the format it had, so frames keep the size the host expects.
    const Mode previous{
        before.layout == FrameLayout::Yvu9 ? V4L2_PIX_FMT_YVU410 : V4L2_PIX_FMT_BGR24,
        static_cast<std::uint32_t>(before.width), static_cast<std::uint32_t>(before.height)};
    setMode(previous, false);
    return false;
  }
  chosen_ = available[index];
  return true;
}

std::vector<DriverControl> V4l2Camera::controls() const {
  std::vector<DriverControl> list;
  if (fd_ < 0) {
    return list;
  }
  v4l2_queryctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (xioctl(fd_, VIDIOC_QUERYCTRL, &query) == 0) {
    const std::uint32_t id = query.id;
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    const bool usable = query.type == V4L2_CTRL_TYPE_INTEGER ||
                        query.type == V4L2_CTRL_TYPE_BOOLEAN || query.type == V4L2_CTRL_TYPE_MENU;
    if (!usable || (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0) {
      continue;
    }
    v4l2_control current{};
    current.id = id;
    if (xioctl(fd_, VIDIOC_G_CTRL, &current) != 0) {
      continue;
    }
    const auto* name = reinterpret_cast<const char*>(query.name);
    DriverControl control{static_cast<std::int32_t>(id),
                          query.type == V4L2_CTRL_TYPE_INTEGER   ? ControlKind::Integer
                          : query.type == V4L2_CTRL_TYPE_BOOLEAN ? ControlKind::Boolean
                                                                 : ControlKind::Menu,
                          std::string(name, strnlen(name, sizeof query.name)),
                          query.minimum,
                          query.maximum,
                          std::max(query.step, 1),
                          query.default_value,
                          current.value,
                          {}};
    if (control.kind == ControlKind::Menu) {
      for (std::int32_t item = query.minimum; item <= query.maximum; ++item) {
        v4l2_querymenu menu{};
        menu.id = id;
        menu.index = static_cast<std::uint32_t>(item);
        const auto* text = reinterpret_cast<const char*>(menu.name);
        control.items.push_back(xioctl(fd_, VIDIOC_QUERYMENU, &menu) == 0
                                    ? std::string(text, strnlen(text, sizeof menu.name))
                                    : std::string());
      }
    }
    list.push_back(std::move(control));
  }
  return list;
}

bool V4l2Camera::setControl(std::int32_t id, std::int32_t value) {
  if (fd_ < 0) {
    return false;
  }
  v4l2_control control{};
  control.id = static_cast<std::uint32_t>(id);
  control.value = value;
  return xioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
}

void V4l2Camera::close() {
  if (fd_ >= 0) {
    v4l2Io().close(fd_);
    fd_ = -1;
  }
}

bool V4l2Camera::readFrame(std::size_t& bytesRead) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameTimeoutMs);
  for (;;) {
    const ssize_t n = v4l2Io().read(fd_, raw_.data(), raw_.size());
    if (n > 0) {
      bytesRead = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() > 0 && v4l2Io().poll(fd_, static_cast<int>(left.count())) >= 0) {
        continue;
      }
      return false; // stalled: keep the device, the next grab tries again
    }
    // Unplugged or broken: let go of the device so the next grab opens it afresh.
    close();
    return false;
  }
}

bool V4l2Camera::grab(Frame& frame) {
  if (fd_ < 0 && !open()) {
    return false;
  }
  std::size_t bytesRead = 0;
  if (!readFrame(bytesRead)) {
    return false;
  }
  if (format_.layout == FrameLayout::Yvu9) {
    if (bytesRead < frame_.size()) {
      return false;
    }
    std::memcpy(frame_.data(), raw_.data(), frame_.size());
  } else {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(format_.width);
    const auto rows = static_cast<std::size_t>(format_.height);
    if (bytesRead < bytesPerLine_ * (rows - 1) + rowBytes) {
      return false;
    }
    for (std::size_t r = 0; r < rows; ++r) {
      std::memcpy(&frame_[(rows - 1 - r) * rowBytes], &raw_[r * bytesPerLine_], rowBytes);
    }
  }
  frame.bytes = frame_;
  frame.timeCaptured = millisecondsSince(connected_);
  return true;
}

} // namespace korrin::platform
