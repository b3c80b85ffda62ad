/*
 * Probes V4L2 device nodes, connects to one that captures video and delivers its frames. connect()
 * opens the device, and open() lets negotiate() try modes through setMode(), which asks the driver
 * for a format and then starts mapped streaming or prepares read(). grab() and lend() both go
 * through deliver(), which reopens a closed device, and readFrame(), which waits a bounded time
 * for one frame. A descriptor of -1 marks a closed device. The last mode a host chose outlives a
 * close, so a reopened camera is first asked for that one.
 */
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
#include "platform/camera_mode.h"
#include "platform/v4l2_formats.h"
#include "platform/v4l2_io.h"

namespace korrin::platform {
namespace {

// The largest size the camera connects at, as it always did.
constexpr std::uint32_t kCompatibleWidth = 320;
constexpr std::uint32_t kCompatibleHeight = 240;
// A camera that delivers nothing for this long has stalled; the grab fails instead of hanging.
constexpr int kFrameTimeoutMs = 2000;

// The order in which negotiate() asks for these, before the sizes the camera lists itself.
constexpr std::pair<std::uint32_t, std::uint32_t> kPreferredSizes[] = {{320, 240}, {160, 120}};

/// An open device that closes itself.
class DeviceFd {
public:
  // With O_NONBLOCK a read() that has no frame yet returns EAGAIN at once, which readFrame() needs
  // to keep its own deadline. A failed open leaves -1 here and its reason in errno.
  explicit DeviceFd(const std::string& path)
      : fd_(v4l2Io().open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
  ~DeviceFd() {
    if (fd_ >= 0) {
      v4l2Io().close(fd_);
    }
  }
  // Two copies would close the same descriptor twice.
  DeviceFd(const DeviceFd&) = delete;
  DeviceFd& operator=(const DeviceFd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor closes nothing.
  int release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

// The version packs three numbers into one: 0x060501 gives 6, then 5, then 1, which reads "6.5.1".
std::string versionText(std::uint32_t version) {
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

// The name sits in a fixed array, so the search for its end stops at the array's size even when no
// terminator is found.
std::string cardName(const v4l2_capability& caps) {
  const auto* card = reinterpret_cast<const char*>(caps.card);
  return std::string(card, strnlen(card, sizeof caps.card));
}

// `capabilities` covers the whole physical device, `device_caps` only the node that was opened,
// and the latter is filled in only when the flag says so. Without this choice a camera's metadata
// node would pass for one that captures.
std::uint32_t deviceCaps(const v4l2_capability& caps) {
  return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
}

// Only the single-planar capture bit counts; a device that offers just the multi-planar interface
// is not taken for a camera.
bool canCapture(const v4l2_capability& caps) {
  return (deviceCaps(caps) & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

} // namespace

V4l2Probe probeV4l2Device(const std::string& path) {
  const auto failing = [&](V4l2Probe::Kind kind, const std::string& reason) {
    return V4l2Probe{kind, DriverEntry{path, path, "not working: " + reason}};
  };
  // libv4l2 asks the device what it is while opening it, so either call may find no V4L2 device.
  // An emulator that does not know V4L2's requests (qemu-user) answers them with ENOSYS.
  const auto broken = [&](int error) {
    const bool notV4l2 = error == ENOTTY || error == EINVAL || error == ENOSYS;
    return failing(V4l2Probe::Kind::Broken, notV4l2 ? "not a video device" : std::strerror(error));
  };
  DeviceFd fd(path);
  if (fd.get() < 0) {
    // errno is copied first, before a later library call can change it.
    const int error = errno;
    // Only a missing path counts as absent. Other errors, such as a refused permission or a busy
    // device, are reported as a broken device with the system's text.
    if (error == ENOENT || error == ENOTDIR) {
      return V4l2Probe{};
    }
    return broken(error);
  }
  v4l2_capability caps{};
  if (v4l2Ioctl(fd.get(), VIDIOC_QUERYCAP, &caps) != 0) {
    return broken(errno);
  }
  if (!canCapture(caps)) {
    return failing(V4l2Probe::Kind::NotCapture, cardName(caps) + " does not capture video");
  }
  return V4l2Probe{V4l2Probe::Kind::Camera,
                   DriverEntry{path, cardName(caps), versionText(caps.version)}};
}

std::vector<std::string> v4l2DevicePaths() {
  // Pairs sort by number first, so video2 comes before video10, which sorting by path would
  // reverse.
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  // With an error code passed in, a /dev that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    const char* digits = name.c_str() + 5;
    const char* end = name.c_str() + name.size();
    // The number has to run to the end of the name: "video12" is taken, "video" and "video1x" are
    // not.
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
  // Frame times count from here. open() leaves this alone, so they keep rising when the device is
  // reopened after a failure.
  camera->connected_ = std::chrono::steady_clock::now();
  return camera;
}

V4l2Camera::~V4l2Camera() {
  close();
}

// The local DeviceFd owns the descriptor until the device has proved to capture, so an early
// return closes it. Only then does it move to fd_, which negotiate() works on.
bool V4l2Camera::open() {
  DeviceFd fd(path_);
  v4l2_capability caps{};
  if (fd.get() < 0 || v4l2Ioctl(fd.get(), VIDIOC_QUERYCAP, &caps) != 0 || !canCapture(caps)) {
    return false;
  }
  fd_ = fd.release();
  // Has to be known before negotiate(), because setMode() decides by it between a stream and
  // read().
  streams_ = (deviceCaps(caps) & V4L2_CAP_STREAMING) != 0;
  if (!negotiate()) {
    // Leaves fd_ at -1, which tells deliver() to try opening again.
    close();
    return false;
  }
  return true;
}

// Asks for a mode and checks the answer, since a driver may substitute another size or pixel
// format instead of failing. format_ and current_ change only once the answer is accepted, but the
// running stream has ended by then: a caller that gets false has to set a mode again before frames
// can flow.
bool V4l2Camera::setMode(const V4l2Mode& mode, SizeRule rule) {
  const V4l2PixelFormat* pixels = findV4l2PixelFormat(mode.fourcc);
  if (pixels == nullptr) {
    return false;
  }
  stream_.reset(); // a device changes its format only while it does not stream
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix.width = mode.width;
  f.fmt.pix.height = mode.height;
  f.fmt.pix.pixelformat = mode.fourcc;
  f.fmt.pix.field = V4L2_FIELD_ANY;
  if (v4l2Ioctl(fd_, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != mode.fourcc) {
    return false;
  }
  const std::uint32_t width = f.fmt.pix.width;
  const std::uint32_t height = f.fmt.pix.height;
  // If 320 x 240 is asked for and the camera answers 176 x 144, Exact refuses while Compatible and
  // Answered accept. An answer of 352 x 288 is too large for Compatible as well.
  const bool asked = width == mode.width && height == mode.height;
  const auto within = [&](std::uint32_t w, std::uint32_t h) {
    return width > 0 && height > 0 && width <= w && height <= h;
  };
  const bool taken = rule == SizeRule::Exact ? asked
                     : rule == SizeRule::Compatible
                         ? within(kCompatibleWidth, kCompatibleHeight)
                         : within(KORRIN32_MODE_MAX_WIDTH, KORRIN32_MODE_MAX_HEIGHT);
  if (!taken) {
    return false;
  }
  if (mode.frameRate > 0) {
    // Cameras that cannot set a rate stream at their own; that is no reason to refuse the mode.
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(mode.frameRate)};
    v4l2Ioctl(fd_, VIDIOC_S_PARM, &parm);
  }
  format_ = videoFormatOf(*pixels, width, height);
  // Holds the size the camera answered but the rate that was asked for; the rate the driver
  // settled on is not read back.
  current_ = {mode.fourcc, width, height, mode.frameRate};
  // Some drivers report no row length or one that is too short, so the tight length is the
  // minimum: 640 pixels of YUYV give at least 1280 bytes. For MJPEG the minimum is 0, as it has no
  // rows.
  bytesPerLine_ = std::max<std::size_t>(f.fmt.pix.bytesperline, pixels->rowBytesPerPixel * width);
  // Sized before raw_, whose size takes this one into account.
  frame_.resize(frameBytes(format_));
  stream_ = streams_ ? V4l2Stream::start(fd_) : nullptr;
  // Without a stream, read() fills raw_. It gets the largest of the driver's image size, the
  // padded rows and the unpacked frame, so that a driver that understates one of them still has
  // room for a whole frame.
  if (!stream_) {
    raw_.resize(
        std::max<std::size_t>({f.fmt.pix.sizeimage, bytesPerLine_ * height, frame_.size()}));
  }
  return true;
}

// Tries the host's choice first, then exact compatible sizes, then any compatible size, then the
// default mode. Each try is a real format request, so the first success leaves the camera ready to
// deliver.
bool V4l2Camera::negotiate() {
  if (chosen_ && setMode(*chosen_, SizeRule::Answered)) {
    return true;
  }
  // YVU9 is preferred when the camera lists it; otherwise the whole search runs with BGR24.
  const bool yvu9 = offersV4l2Format(fd_, V4L2_PIX_FMT_YVU410);
  const std::uint32_t fourcc = yvu9 ? V4L2_PIX_FMT_YVU410 : V4L2_PIX_FMT_BGR24;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates(std::begin(kPreferredSizes),
                                                                  std::end(kPreferredSizes));
  const auto listed = listV4l2Sizes(fd_, fourcc, kCompatibleWidth, kCompatibleHeight);
  candidates.insert(candidates.end(), listed.begin(), listed.end());

  // First a size the camera takes as asked; failing that, whatever fitting size it offers
  // instead of the largest one (cameras that list no sizes).
  for (const auto& [width, height] : candidates) {
    if (setMode({fourcc, width, height, 0}, SizeRule::Exact)) {
      return true;
    }
  }
  if (setMode({fourcc, kCompatibleWidth, kCompatibleHeight, 0}, SizeRule::Compatible)) {
    return true;
  }
  // A camera of larger sizes only: its default mode, which a host may change.
  const std::optional<CameraMode> fallback = chooseMode(modes(), ModeRequest{});
  // selectMode() also records the fallback in chosen_, so a reopened camera goes straight to it.
  // If it fails on a first connection, current_ still has fourcc 0, which setMode() refuses before
  // it reaches the device.
  return fallback && selectMode(*fallback);
}

// formats() and selectFormat() both build their list here, which is what makes an index from one
// valid in the other. The list depends on the current mode, so an index holds only while that mode
// stays.
std::vector<V4l2Mode> V4l2Camera::compatibleModes() const {
  std::vector<V4l2Mode> found;
  if (fd_ < 0) {
    return found;
  }
  for (const std::uint32_t fourcc : {V4L2_PIX_FMT_YVU410, V4L2_PIX_FMT_BGR24}) {
    // libv4l2 lists the formats it converts to among the camera's own.
    if (!offersV4l2Format(fd_, fourcc)) {
      continue;
    }
    for (const auto& [width, height] :
         listV4l2Sizes(fd_, fourcc, kCompatibleWidth, kCompatibleHeight)) {
      found.push_back({fourcc, width, height, 0});
    }
  }
  // The rate is cleared because the entries above carry 0; otherwise 320 x 240 at 30 would not
  // match its own entry and would be listed twice.
  const V4l2Mode current{current_.fourcc, current_.width, current_.height, 0};
  if (std::find(found.begin(), found.end(), current) == found.end()) {
    found.insert(found.begin(), current);
  }
  return found;
}

std::vector<VideoFormat> V4l2Camera::formats() const {
  std::vector<VideoFormat> list;
  for (const V4l2Mode& mode : compatibleModes()) {
    // The lookup cannot be null here: the entries use two formats of the table, and setMode()
    // makes a mode current only if its format was found there.
    list.push_back(videoFormatOf(*findV4l2PixelFormat(mode.fourcc), mode.width, mode.height));
  }
  return list;
}

bool V4l2Camera::selectFormat(std::size_t index) {
  const std::vector<V4l2Mode> available = compatibleModes();
  if (index >= available.size()) {
    return false;
  }
  const V4l2Mode before = current_;
  if (!setMode(available[index], SizeRule::Exact)) {
    // The camera refused: ask for the format it had, so frames keep the size the host expects.
    setMode(before, SizeRule::Answered);
    return false;
  }
  // Stored only after success, so a refused format is not asked for again on reopening.
  chosen_ = available[index];
  return true;
}

// Pairs each mode as a host sees it with the request that produces it. selectMode() needs the
// second half, because the host's view does not tell BGR24 from RGB24 or a default rate from a
// listed one.
std::vector<std::pair<CameraMode, V4l2Mode>> V4l2Camera::listedModes() const {
  std::vector<std::pair<CameraMode, V4l2Mode>> list;
  if (fd_ < 0) {
    return list;
  }
  const auto add = [&list](const V4l2Mode& mode) {
    // A mode without a rate is shown at the default rate, but the V4l2Mode beside it keeps 0, so
    // selecting it sends no rate to the camera.
    const CameraMode cameraMode{
        videoFormatOf(*findV4l2PixelFormat(mode.fourcc), mode.width, mode.height),
        mode.frameRate > 0 ? mode.frameRate : KORRIN32_MODE_DEFAULT_RATE};
    // RGB24 gives the frames of BGR24 once swapped; the first of the two is kept.
    if (std::none_of(list.begin(), list.end(),
                     [&](const auto& entry) { return entry.first == cameraMode; })) {
      list.emplace_back(cameraMode, mode);
    }
  };
  for (const V4l2Mode& mode : enumerateV4l2Modes(fd_)) {
    add(mode);
  }
  if (findV4l2PixelFormat(current_.fourcc) != nullptr) { // none while connecting
    add(current_);
  }
  return list;
}

std::vector<CameraMode> V4l2Camera::modes() const {
  const auto listed = listedModes();
  std::vector<CameraMode> list;
  list.reserve(listed.size());
  for (const auto& [cameraMode, v4l2Mode] : listed) {
    list.push_back(cameraMode);
  }
  return list;
}

// Finds the mode by value in a freshly built list, so a mode the camera no longer lists is refused
// without disturbing the stream.
bool V4l2Camera::selectMode(const CameraMode& mode) {
  const auto listed = listedModes();
  const auto at = std::find_if(listed.begin(), listed.end(),
                               [&](const auto& entry) { return entry.first == mode; });
  if (at == listed.end()) {
    return false;
  }
  const V4l2Mode before = current_;
  if (!setMode(at->second, SizeRule::Answered)) {
    setMode(before, SizeRule::Answered);
    return false;
  }
  // Keeps the request rather than the size the camera answered, so reopening repeats the same
  // request.
  chosen_ = at->second;
  return true;
}

std::vector<DriverControl> V4l2Camera::controls() const {
  std::vector<DriverControl> list;
  if (fd_ < 0) {
    return list;
  }
  v4l2_queryctrl query{};
  // With this flag the driver returns the first control whose id is above the one given. Starting
  // from 0 and passing each answer back walks through them all until the call fails.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (v4l2Ioctl(fd_, VIDIOC_QUERYCTRL, &query) == 0) {
    const std::uint32_t id = query.id;
    // Set before the checks below, so that a skipped control still moves the walk forward.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    const bool usable = query.type == V4L2_CTRL_TYPE_INTEGER ||
                        query.type == V4L2_CTRL_TYPE_BOOLEAN || query.type == V4L2_CTRL_TYPE_MENU;
    if (!usable || (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0) {
      continue;
    }
    v4l2_control current{};
    current.id = id;
    // A control whose value cannot be read is left out, as there would be no current value to
    // show.
    if (v4l2Ioctl(fd_, VIDIOC_G_CTRL, &current) != 0) {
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
      // An index the driver has no text for still gets an empty item, so that item i stands for
      // value minimum + i. With values 1 to 3 and none at 2, value 3 stays at position 2.
      for (std::int32_t item = query.minimum; item <= query.maximum; ++item) {
        v4l2_querymenu menu{};
        menu.id = id;
        menu.index = static_cast<std::uint32_t>(item);
        const auto* text = reinterpret_cast<const char*>(menu.name);
        control.items.push_back(v4l2Ioctl(fd_, VIDIOC_QUERYMENU, &menu) == 0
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
  return v4l2Ioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
}

void V4l2Camera::close() {
  // The stream was started on this descriptor, so it goes while the descriptor is still open.
  stream_.reset();
  if (fd_ >= 0) {
    v4l2Io().close(fd_);
    fd_ = -1;
  }
}

// A mapped buffer's bytes are the camera's again once it is queued back: `use` reads them first.
bool V4l2Camera::readFrame(const std::function<bool(std::span<const std::uint8_t>)>& use) {
  if (stream_) {
    bool used = false;
    const V4l2Stream::Wait waited = stream_->next(
        kFrameTimeoutMs, [&](std::span<const std::uint8_t> filled) { used = use(filled); });
    if (waited == V4l2Stream::Wait::Lost) {
      close(); // unplugged or broken: the next grab opens the device afresh
    }
    // A timeout also ends here as false, but leaves the stream running for the next grab.
    return waited == V4l2Stream::Wait::Frame && used;
  }
  // Fixed once before the loop, so interruptions and early wakeups cannot stretch the wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameTimeoutMs);
  for (;;) {
    const ssize_t n = v4l2Io().read(fd_, raw_.data(), raw_.size());
    if (n > 0) {
      return use(std::span<const std::uint8_t>(raw_).first(static_cast<std::size_t>(n)));
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // A poll that times out continues too: one more read follows, and if it finds nothing, no
      // time is left and the grab fails.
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

// Both ways of taking a frame meet here. False means the device could not be opened, no frame came
// in time, or its bytes did not make up a whole frame.
bool V4l2Camera::deliver(bool inPlace, const std::function<void(const Frame&)>& use) {
  if (fd_ < 0 && !open()) {
    return false;
  }
  const V4l2PixelFormat& pixels = *findV4l2PixelFormat(current_.fourcc);
  return readFrame([&](std::span<const std::uint8_t> raw) {
    Frame frame;
    // Measured when the bytes arrive here, not taken from the driver's buffer.
    frame.timeCaptured = millisecondsSince(connected_);
    const std::optional<std::span<const std::uint8_t>> asDelivered =
        inPlace ? v4l2FrameAsDelivered(pixels, format_, raw, bytesPerLine_) : std::nullopt;
    if (asDelivered) {
      frame.bytes = *asDelivered;
    } else {
      // A length of 0 marks a frame too short or too large for the format; it is dropped and `use`
      // is not called.
      const std::size_t length = unpackV4l2Frame(pixels, format_, raw, bytesPerLine_, frame_);
      if (length == 0) {
        return false;
      }
      frame.bytes = std::span<const std::uint8_t>(frame_).first(length);
    }
    use(frame);
    return true;
  });
}

bool V4l2Camera::grab(Frame& frame) {
  // Unpacking into frame_ keeps the bytes out of the mapped buffer, which goes back to the camera
  // before this returns.
  return deliver(false, [&frame](const Frame& unpacked) { frame = unpacked; });
}

bool V4l2Camera::lend(const std::function<void(const Frame&)>& use) {
  return deliver(true, use);
}

} // namespace korrin::platform
