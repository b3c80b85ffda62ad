#include "station/grab_and_save.h"

#include "korrin32.h"
#include "ostrel32.h"
#include "settings/settings.h"
#include "station/picture_keeping.h"
#include "station/startup.h"
#include "station/station_context.h"
#include "station/station_view.h"
#include "station/switch_box.h"

#include <QFile>

namespace vantelo {

namespace {

constexpr int32_t kMaxWidth = 320;
constexpr int32_t kMaxHeight = 240;
constexpr int32_t kMaxBitCount = 24;

/// A frame on its way through the conversion: the raw bytes in PictureBuffer, S of them.
struct Frame {
  StationState& state;
  const FrameFormat& format;
  int32_t size; ///< S: bytes of the raw frame
};

using Converter = int32_t (*)(const uint8_t* source, int32_t count, uint8_t* destination);

/// Copies `length` raw bytes aside and converts them back into PictureBuffer.
void CopyAndConvert(Frame& frame, Converter convert, int32_t length) {
  StationState& state = frame.state;
  MIPTCopyBuffer(state.PictureBuffer.data(), length, state.ConvertBuffer.data());
  convert(state.ConvertBuffer.data(), length, state.PictureBuffer.data());
}

/// Raw bytes a conversion may read so that its 24-bit output still fits PictureBuffer.
constexpr int32_t kMaxFrom16 = kPictureBufferBytes * 2 / 3;
constexpr int32_t kMaxFrom8 = kPictureBufferBytes / 3;
constexpr int32_t kMaxFrom4 = kPictureBufferBytes / 6;

int32_t Limited(int32_t size, int32_t limit) {
  return size < limit ? size : limit;
}

struct ConversionRule {
  bool (*applies)(const Frame& frame, int32_t cameraKind);
  void (*convert)(Frame& frame); ///< null: the frame is already 24-bit
  int32_t outputWidth = 0;       ///< 0: the capture format's size
  int32_t outputHeight = 0;
};

/// The conversion table, in order: the first rule that applies is taken.
const ConversionRule kConversionRules[] = {
    {[](const Frame& f, int32_t) { return f.format.compression == 0 && f.format.bitCount == 16; },
     [](Frame& f) { CopyAndConvert(f, MIPT16to24, Limited(f.size, kMaxFrom16)); }},
    {[](const Frame& f, int32_t) { return f.format.compression == 0 && f.format.bitCount == 24; },
     nullptr},
    {[](const Frame& f, int32_t) { return f.format.compression == KORRIN32_FOURCC_YVU9; },
     [](Frame& f) {
       StationState& s = f.state;
       const int32_t n = MIPTYVU9To24(s.PictureBuffer.data(), f.format.width, f.format.height,
                                      s.ConvertBuffer.data());
       MIPTCopyBuffer(s.ConvertBuffer.data(), n, s.PictureBuffer.data());
     }},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindQuickCam && f.format.bitCount == 4;
     },
     [](Frame& f) { CopyAndConvert(f, MIPTQuick4to24, Limited(f.size, kMaxFrom4)); }},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindQuickCam && f.format.bitCount == 8;
     },
     [](Frame& f) { CopyAndConvert(f, MIPTQuick6to24, Limited(f.size, kMaxFrom8)); }},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindColorQuickCam && f.format.bitCount == 16;
     },
     [](Frame& f) { CopyAndConvert(f, MIPT16to24, Limited(f.size, kMaxFrom16)); }},
    {[](const Frame& f, int32_t) { return f.size == 19200; },
     [](Frame& f) { CopyAndConvert(f, MIPT8to24, 19200); }},
    // A 96 x 72 frame comes out as its 80 x 60 centre, and is written with that size.
    {[](const Frame& f, int32_t) { return f.size == 20736; },
     [](Frame& f) { CopyAndConvert(f, MIPTPaltoNTSCSmall, 20736); }, 80, 60},
    {[](const Frame& f, int32_t) { return f.size == 38400; },
     [](Frame& f) { CopyAndConvert(f, MIPT16to24, 38400); }},
    {[](const Frame& f, int32_t) { return f.size == 57600; }, nullptr},
};

const ConversionRule* FindRule(const Frame& frame, int32_t cameraKind) {
  for (const ConversionRule& rule : kConversionRules) {
    if (rule.applies(frame, cameraKind)) {
      return &rule;
    }
  }
  return nullptr;
}

/// Clears GrabBusy on every way out of GrabAndSave.
class GrabGuard {
public:
  explicit GrabGuard(bool& busy) : busy_(busy) { busy_ = true; }
  ~GrabGuard() { busy_ = false; }
  GrabGuard(const GrabGuard&) = delete;
  GrabGuard& operator=(const GrabGuard&) = delete;

private:
  bool& busy_;
};

/// Writes the converted image with its caption and archives it; in switch-box mode names it after
/// the camera just taken and moves the box on to the next one first.
std::optional<WrittenPicture> WriteImage(StationContext& ctx, int32_t width, int32_t height,
                                         PictureKind kind) {
  const QDateTime takenAt = ctx.now(); // before the switch box's dwell wait
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  QString path = PicturePath(settings);
  if (settings.AVESWT && state.CurrentCamera > 0) {
    state.CameraImagePath =
        settings.Directory + QStringLiteral("/VTIMG%1.JPG").arg(state.CurrentCamera);
    state.CurrentCamera = NextActiveCamera(ctx);
    SelectCamera(ctx, state.CurrentCamera);
    path = state.CameraImagePath.trimmed();
  }
  CaptionWrittenPicture(ctx, width, height, takenAt);
  const int32_t written =
      CompressImageToJPEG(state.PictureBuffer.data(), width, height, settings.CaptureQuality,
                          QFile::encodeName(path).constData());
  if (written != OSTREL32_OK) {
    SetStatus(ctx,
              QStringLiteral(" Unable to write image file %1 (error %2)").arg(path).arg(written));
    return std::nullopt;
  }
  if (PublishesPicture(ReadMotionRules(settings), kind)) {
    state.ImagePending = true;
  }
  return WrittenPicture{path,
                        ArchiveWrittenPicture(ctx, path, takenAt, kind == PictureKind::Motion)};
}

/// The grab, with the picture written as `kind` unless `write` is off.
std::optional<WrittenPicture> Grab(StationContext& ctx, bool write, PictureKind kind) {
  StationState& state = ctx.state;
  if (state.GrabBusy) {
    return std::nullopt;
  }
  GrabGuard guard(state.GrabBusy);

  FrameFormat format;
  GetVidDevHW(state.CaptureWindowHandle, &format.width, &format.height, &format.bitCount,
              &format.compression);
  AddDebugLine(ctx, QStringLiteral("Image Specs: H:%1 W:%2 B:%3 C:%4")
                        .arg(format.height)
                        .arg(format.width)
                        .arg(format.bitCount)
                        .arg(format.compression));
  if (format.width > kMaxWidth || format.height > kMaxHeight || format.bitCount > kMaxBitCount) {
    ctx.view.setStatusCaption(QStringLiteral("Error: Unknown Image Format!"));
    return std::nullopt;
  }

  // A grab that fails leaves the frame counter where it was, which the next line sees.
  MIPTVGrabFrame(state.CaptureWindowHandle);
  if (MIPTVGetFrameNum() == state.LastFrameNumber) {
    AddDebugLine(ctx, QStringLiteral("Image Frame #: %1").arg(state.LastFrameNumber));
    return std::nullopt;
  }
  Frame frame{state, format, MIPTVGetImage(state.PictureBuffer.data(), kPictureBufferBytes)};
  AddDebugLine(ctx, QStringLiteral("Image Capture Size: %1").arg(frame.size));
  state.LastFrameNumber = MIPTVGetFrameNum();

  const ConversionRule* rule = FindRule(frame, state.CameraKind);
  if (rule == nullptr) {
    return std::nullopt;
  }
  if (rule->convert != nullptr) {
    rule->convert(frame);
  }
  if (!write) {
    return std::nullopt;
  }
  return WriteImage(ctx, rule->outputWidth != 0 ? rule->outputWidth : format.width,
                    rule->outputHeight != 0 ? rule->outputHeight : format.height, kind);
}

} // namespace

QString PicturePath(const Settings& settings) {
  return settings.TargetDirectoryOfImage.trimmed();
}

void GrabAndSave(StationContext& ctx, bool write, PictureKind kind) {
  (void)Grab(ctx, write, kind);
}

std::optional<WrittenPicture> GrabAndWrite(StationContext& ctx, PictureKind kind) {
  return Grab(ctx, true, kind);
}

} // namespace vantelo
