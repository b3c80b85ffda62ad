/*
 * Turns the camera settings into a mode request, puts it to the capture driver and keeps the
 * resulting picture limits and note in the station state. ChooseCameraMode relies on
 * ReadCameraRequest to validate the settings before the driver is asked. Separately,
 * FitPictureBuffers uses PictureBytes to bring the station's picture buffer and the driver's image
 * buffer to one common size.
 */
#include "station/camera_mode.h"

#include "korrin32.h"
#include "settings/settings.h"
#include "station/station_context.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantelo {

namespace {

/// The largest picture the grab takes at Size=320x240, and what its buffers then hold.
constexpr int32_t kClassicWidth = 320;
constexpr int32_t kClassicHeight = 240;

struct FormatName {
  const char* word;
  int32_t pixels;
};
// Searched in both directions: setting text to pixel code without regard to case, and pixel code
// back to word. A new format needs its row here and its word in the error text of
// ReadCameraRequest.
constexpr FormatName kFormatNames[] = {
    {"auto", KORRIN32_PIXELS_AUTO},   {"MJPEG", KORRIN32_PIXELS_MJPEG},
    {"YUYV", KORRIN32_PIXELS_YUYV},   {"NV12", KORRIN32_PIXELS_NV12},
    {"RGB24", KORRIN32_PIXELS_RGB24}, {"GREY", KORRIN32_PIXELS_GREY},
};

QString ModeText(const KORRIN32_MODE& mode) {
  return QStringLiteral("%1x%2 at %3 fps")
      .arg(mode.format.width)
      .arg(mode.format.height)
      .arg(mode.frameRate);
}

} // namespace

// Gives nothing and fills error at the first setting it refuses; on success error is left
// untouched. For "largest" the width, height and classic flag keep the defaults of CameraRequest.
std::optional<CameraRequest> ReadCameraRequest(const Settings& settings, QString& error) {
  CameraRequest request;
  const QString size = settings.CameraSize.trimmed();
  if (size.compare(QLatin1String("largest"), Qt::CaseInsensitive) != 0) {
    // At most five digits a side, so toInt cannot overflow; "640 x 480" with blanks around the x
    // is accepted too.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,5})\s*[xX]\s*(\d{1,5})$)"));
    const QRegularExpressionMatch match = pattern.match(size);
    if (!match.hasMatch()) {
      error = QStringLiteral("Camera Size \"%1\" is neither largest nor WIDTHxHEIGHT").arg(size);
      return std::nullopt;
    }
    request.width = match.captured(1).toInt();
    request.height = match.captured(2).toInt();
    if (request.width < 1 || request.height < 1 || request.width > KORRIN32_MODE_MAX_WIDTH ||
        request.height > KORRIN32_MODE_MAX_HEIGHT) {
      error = QStringLiteral("Camera Size %1 is not within 1x1 and %2x%3")
                  .arg(size)
                  .arg(KORRIN32_MODE_MAX_WIDTH)
                  .arg(KORRIN32_MODE_MAX_HEIGHT);
      return std::nullopt;
    }
    request.classic = request.width == kClassicWidth && request.height == kClassicHeight;
  }
  const QString format = settings.CameraFormat.trimmed();
  const auto* named =
      std::find_if(std::begin(kFormatNames), std::end(kFormatNames), [&](const FormatName& name) {
        return format.compare(QLatin1String(name.word), Qt::CaseInsensitive) == 0;
      });
  if (named == std::end(kFormatNames)) {
    error = QStringLiteral("Camera Format \"%1\" is none of auto, MJPEG, YUYV, NV12, RGB24, GREY")
                .arg(format);
    return std::nullopt;
  }
  request.pixels = named->pixels;
  // Zero and negative rates both become 0 in the request.
  request.frameRate = settings.CameraFrameRate > 0 ? settings.CameraFrameRate : 0;
  return request;
}

void ChooseCameraMode(StationContext& ctx) {
  StationState& state = ctx.state;
  QString error;
  const std::optional<CameraRequest> request = ReadCameraRequest(ctx.settings, error);
  // Also clears the note of an earlier call, as error is still empty when the settings were
  // accepted.
  state.CameraModeNote = error;
  // Refused settings fall back to the 320x240 limits with the note kept; in both cases the driver
  // is not asked for a mode.
  if (!request || request->classic) {
    state.MaxPictureWidth = kClassicWidth;
    state.MaxPictureHeight = kClassicHeight;
    return;
  }
  state.MaxPictureWidth = KORRIN32_MODE_MAX_WIDTH;
  state.MaxPictureHeight = KORRIN32_MODE_MAX_HEIGHT;
  KORRIN32_MODE chosen{};
  const int32_t result =
      MIPTVDriverChooseMode(state.CaptureWindowHandle, request->width, request->height,
                            request->pixels, request->frameRate, &chosen);
  // The driver picked another mode, so the note names what it streams. Negative results are
  // errors; any other result leaves the note empty.
  if (result == KORRIN32_MODE_NEAREST) {
    state.CameraModeNote =
        QStringLiteral("The camera does not offer the mode asked for; it streams %1")
            .arg(ModeText(chosen));
  } else if (result < 0) {
    state.CameraModeNote =
        QStringLiteral("The camera would not switch to the mode asked for (error %1)").arg(result);
  }
}

// One object for the whole program, built on the first call; every caller shares it by reference.
FormatDialogExchange& TheFormatDialogExchange() {
  static FormatDialogExchange exchange;
  return exchange;
}

QString CameraFormatWord(int32_t pixels) {
  const auto* named =
      std::find_if(std::begin(kFormatNames), std::end(kFormatNames),
                   [pixels](const FormatName& name) { return name.pixels == pixels; });
  // The auto entry is in the table but names no concrete format, so it gives an empty text just as
  // an unknown code does.
  return named == std::end(kFormatNames) || pixels == KORRIN32_PIXELS_AUTO
             ? QString()
             : QLatin1String(named->word);
}

// Three bytes a pixel, so 320x240 takes 230400; a size outside the mode limits gives 0. Widening
// the first factor keeps the whole product in 64 bits.
int64_t PictureBytes(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > KORRIN32_MODE_MAX_WIDTH ||
      height > KORRIN32_MODE_MAX_HEIGHT) {
    return 0;
  }
  return int64_t{width} * height * 3;
}

bool FitPictureBuffers(StationContext& ctx, int32_t width, int32_t height) {
  StationState& state = ctx.state;
  // kPictureBufferBytes is the floor, so small pictures and the 0 for a refused size still get
  // that much.
  const auto bytes =
      static_cast<size_t>(std::max<int64_t>(PictureBytes(width, height), kPictureBufferBytes));
  // Both sizes must match before the work is skipped, as the two buffers are allocated separately.
  // Otherwise both are replaced and the old picture bytes are gone.
  if (state.PictureBuffer.size() == bytes && state.ImageBufferBytes == bytes) {
    return true;
  }
  // Fresh buffers, not filled: only what frames write into them becomes resident.
  state.PictureBuffer = FrameBytes(bytes);
  const bool allocated = MIPTVInitImageBuf(static_cast<int32_t>(bytes)) == 0;
  // Recording 0 after a failure makes the next call try again, even though PictureBuffer already
  // has the wanted size.
  state.ImageBufferBytes = allocated ? bytes : 0;
  return allocated;
}

} // namespace vantelo
