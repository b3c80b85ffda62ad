#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/v4l2_enumeration.h"
#include "platform/v4l2_stream.h"

namespace korrin::platform {

/// What a device path turns out to be when it is opened and asked what it is.
struct V4l2Probe {
  enum class Kind {
    Camera,     ///< a device that captures
    NotCapture, ///< a V4L2 device without video capture (a UVC camera's metadata node)
    Broken,     ///< a node that exists but cannot be opened or asked
    Absent,     ///< nothing at that path
  };
  Kind kind = Kind::Absent;
  /// For a camera its card's name and its driver's version; for a device that does not work its
  /// path and why it does not.
  DriverEntry entry;
};

/// Opens the device at `path` and asks it what it is.
V4l2Probe probeV4l2Device(const std::string& path);

/// Paths of the V4L2 devices of this machine (/dev/videoN) in device-number order.
std::vector<std::string> v4l2DevicePaths();

/// A V4L2 camera, read through V4l2Io. It connects as it always did: 24-bit BGR turned
/// bottom-up like a bitmap, or native YVU9 when the camera offers it, at the largest size not
/// above 320 x 240 (320 x 240 and 160 x 120 first); a camera without such a size connects in its
/// default mode (see camera_mode.h). A chosen mode streams the camera's own YUYV, NV12, MJPEG,
/// 24-bit or grey frames for the library's converters, at the size the camera answers. Frames
/// come through mapped buffers when the camera streams, else through read(). A camera that
/// fails (unplugged) delivers no frame and is opened again, in the mode it had, by the next grab.
class V4l2Camera final : public Driver {
public:
  /// @return the connected camera, or null when it cannot be opened or offers no usable format.
  static std::unique_ptr<V4l2Camera> connect(const std::string& path);
  ~V4l2Camera() override;

  const VideoFormat& format() const override { return format_; }
  bool grab(Frame& frame) override;
  /// Lends a mapped buffer itself while the camera's frames are already tight rows in their
  /// layout's order (YUYV, NV12, MJPEG); others are unpacked first, as a grab does.
  bool lend(const std::function<void(const Frame&)>& use) override;
  bool hasOverlay() const override { return false; }
  /// The sizes not above 320 x 240 that the camera lists for the pixel formats it can deliver
  /// here (YVU9 when it offers it natively, 24-bit RGB through libv4l2's conversion).
  std::vector<VideoFormat> formats() const override;
  bool selectFormat(std::size_t index) override;
  /// Every size and rate the camera lists for the formats of v4l2_formats.h, and the current.
  std::vector<CameraMode> modes() const override;
  bool selectMode(const CameraMode& mode) override;
  /// Every control the camera lists that is an integer, a switch or a menu and not disabled.
  std::vector<DriverControl> controls() const override;
  bool setControl(std::int32_t id, std::int32_t value) override;

private:
  /// Which size the camera may answer a request with.
  enum class SizeRule {
    Exact,      ///< only the one asked for
    Compatible, ///< any up to 320 x 240
    Answered,   ///< any up to the largest a host may ask for
  };

  explicit V4l2Camera(std::string path) : path_(std::move(path)) {}
  bool open();
  bool negotiate();
  bool setMode(const V4l2Mode& mode, SizeRule rule);
  std::vector<V4l2Mode> compatibleModes() const;
  /// The modes the camera lists, and the current one.
  std::vector<std::pair<CameraMode, V4l2Mode>> listedModes() const;
  void close();
  /// Reads the next device frame and hands its bytes to `use`, whose answer says whether it was
  /// a frame. @return false when none came or `use` refused it.
  bool readFrame(const std::function<bool(std::span<const std::uint8_t>)>& use);
  /// The next frame to `use`: read in place when `inPlace` and its bytes allow, else unpacked.
  bool deliver(bool inPlace, const std::function<void(const Frame&)>& use);

  std::string path_;
  int fd_ = -1;
  bool streams_ = false; ///< the device streams into mapped buffers
  VideoFormat format_;
  V4l2Mode current_;
  std::optional<V4l2Mode> chosen_; ///< the mode a host chose; kept when the camera reopens
  std::size_t bytesPerLine_ = 0;
  std::unique_ptr<V4l2Stream> stream_;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint8_t> frame_;
  std::chrono::steady_clock::time_point connected_;
};

} // namespace korrin::platform
