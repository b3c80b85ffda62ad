#include "station/video_device.h"

#include "korrin32.h"
#include "station/camera_mode.h"
#include "station/lasting_problems.h"
#include "station/station_context.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

namespace vantelo {

namespace {

constexpr int32_t kDriverTextBytes = 80;

/// Device names that select a camera kind: the first of these that the name begins with gives
/// the kind.
struct CameraKindRule {
  const char* prefix;
  int32_t kind;
};
constexpr CameraKindRule kCameraKinds[] = {
    {"Color QuickCam", kCameraKindColorQuickCam},
    {"QuickCam", kCameraKindQuickCam},
};

/// Names the device that does not answer by what the driver list says of it: a node that does
/// not work is listed with the reason.
ShownText NotAnswering(const StationState& state) {
  ShownText text = ShownText::of("capture device %1 does not answer").arg(state.VideoDevice);
  for (const VideoDriverEntry& driver : state.VideoDrivers) {
    if (driver.Index == state.VideoDevice) {
      return ShownText::verbatim(QStringLiteral("%1 (%2, %3)"))
          .arg(text)
          .arg(driver.Name.trimmed(), driver.Version.trimmed());
    }
  }
  return text;
}

} // namespace

int32_t NumberAtStart(const QString& text) {
  static const QRegularExpression leading(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)))"));
  const QRegularExpressionMatch match = leading.match(text);
  if (!match.hasMatch()) {
    return 0;
  }
  // nearbyint rounds in the current mode, which is to nearest with halves to even.
  const double rounded = std::nearbyint(match.captured(1).toDouble());
  if (!std::isfinite(rounded) || rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    return 0;
  }
  return static_cast<int32_t>(rounded);
}

int32_t CameraKindOf(const QByteArray& deviceName) {
  for (const CameraKindRule& rule : kCameraKinds) {
    if (deviceName.startsWith(rule.prefix)) {
      return rule.kind;
    }
  }
  return kCameraKindOrdinary;
}

DeviceOpening OpenVideoDevice(StationContext& ctx, int32_t previewRate, bool requireName,
                              DriverGetNameCall driverGetName) {
  StationState& state = ctx.state;
  if (MIPTVDriverConnect(state.CaptureWindowHandle, state.VideoDevice, &state.DriverCapFlags) ==
      0) {
    ReportProblem(ctx, ProblemSource::Camera, NotAnswering(state));
    return DeviceOpening::NotConnected;
  }
  char name[kDriverTextBytes] = {};
  if (driverGetName(state.CaptureWindowHandle, name, kDriverTextBytes) == 0 && requireName) {
    ReportProblem(ctx, ProblemSource::Camera,
                  ShownText::of("capture device %1 gives no name").arg(state.VideoDevice));
    return DeviceOpening::Unnamed;
  }
  // A device switched from a QuickCam to an ordinary one must lose the QuickCam's conversions
  // and tick, so the kind is set for every device, not only raised.
  state.CameraKind =
      CameraKindOf(QByteArray(name, static_cast<qsizetype>(strnlen(name, sizeof name))));

  ChooseCameraMode(ctx);
  state.PreviewRate = previewRate;
  // A connected, named device takes its preview and capture set-up; the first grab tells
  // whether frames come.
  const bool previewing = MIPTVPreview(state.CaptureWindowHandle, previewRate) != 0 &&
                          MIPTVPreviewScale(state.CaptureWindowHandle) != 0;
  // Without the library's callbacks no grabbed frame is ever copied or counted: the cycle would
  // run and never write a picture.
  if (MIPTVInitCapture(state.InstanceHandle, state.CaptureWindowHandle) != 0) {
    ReportProblem(
        ctx, ProblemSource::Camera,
        ShownText::of("capture device %1 cannot be set up for capture").arg(state.VideoDevice));
    return DeviceOpening::NotInitialised;
  }
  state.VideoReady = true;
  // Pictures come from grabs, so a camera without a preview still captures; the problem stays
  // shown until the device is opened again.
  if (previewing) {
    ClearProblem(ctx, ProblemSource::Camera);
  } else {
    ReportProblem(ctx, ProblemSource::Camera,
                  ShownText::of("capture device %1 shows no preview").arg(state.VideoDevice));
  }
  return DeviceOpening::Ready;
}

} // namespace vantelo
