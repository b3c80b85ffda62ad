#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver.h"

namespace korrin::platform {

/// Name (the card) and version (the driver's, as text) of a V4L2 device that can capture; none
/// for a device that cannot be opened or does not capture.
std::optional<DriverEntry> describeV4l2Device(const std::string& path);

/// Paths of the V4L2 devices of this machine (/dev/videoN) in device-number order.
std::vector<std::string> v4l2DevicePaths();

/// A V4L2 camera, read through V4l2Io. Frames are 24-bit BGR turned bottom-up like a bitmap, or
/// native YVU9 when the camera offers it, at the largest size not above 320 x 240 (320 x 240 and
/// 160 x 120 first). A camera that fails a read (unplugged) delivers no frame and is opened
/// again by the next grab.
class V4l2Camera final : public Driver {
public:
  /// @return the connected camera, or null when it cannot be opened or offers no usable format.
  static std::unique_ptr<V4l2Camera> connect(const std::string& path);
  ~V4l2Camera() override;

  const VideoFormat& format() const override { return format_; }
  bool grab(Frame& frame) override;
  bool hasOverlay() const override { return false; }
  /// The sizes not above 320 x 240 that the camera lists for the pixel formats it can deliver
  /// here (YVU9 when it offers it natively, 24-bit RGB through libv4l2's conversion).
  std::vector<VideoFormat> formats() const override;
  bool selectFormat(std::size_t index) override;
  /// Every control the camera lists that is an integer, a switch or a menu and not disabled.
  std::vector<DriverControl> controls() const override;
  bool setControl(std::int32_t id, std::int32_t value) override;

private:
  /// A pixel format at a size, as the camera is asked for it.
  struct Mode {
    std::uint32_t pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
  };

  explicit V4l2Camera(std::string path) : path_(std::move(path)) {}
  bool open();
  bool negotiate();
  /// Asks the camera for the mode; with `exact` only that size is taken.
  bool setMode(const Mode& mode, bool exact);
  std::vector<Mode> listedModes() const;
  void close();
  bool readFrame(std::size_t& bytesRead);

  std::string path_;
  int fd_ = -1;
  VideoFormat format_;
  std::optional<Mode> chosen_; ///< the mode a format dialog chose; kept when the camera reopens
  std::size_t bytesPerLine_ = 0;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint8_t> frame_;
  std::chrono::steady_clock::time_point connected_;
};

} // namespace korrin::platform
