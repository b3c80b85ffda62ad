#include "station/grab_and_save.h"

#include "korrin32.h"
#include "ostrel32.h"
#include "settings/settings.h"
#include "station/camera_mode.h"
#include "station/lasting_problems.h"
#include "station/picture_keeping.h"
#include "station/picture_publishing.h"
#include "station/startup.h"
#include "station/station_context.h"
#include "station/station_view.h"
#include "station/switch_box.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace vantelo {

namespace {

constexpr int32_t kMaxBitCount = 24;

/// A frame on its way through the conversion: the raw bytes, S of them, where the library's image
/// buffer holds them (lent for the conversion only), and PictureBuffer to write into.
struct Frame {
  StationState& state;
  const FrameFormat& format;
  const uint8_t* bytes;
  int32_t size; ///< S: bytes of the raw frame
};

using Converter = int32_t (*)(const uint8_t* source, int32_t count, uint8_t* destination);
using PictureConverter = int32_t (*)(const uint8_t* source, int32_t width, int32_t height,
                                     uint8_t* destination);

/// Raw bytes a conversion may read so that its 24-bit output (`outputBytes` for every
/// `inputBytes` read) still fits PictureBuffer.
int32_t Limited(const Frame& frame, int32_t outputBytes, int32_t inputBytes = 1) {
  const auto limit =
      static_cast<int64_t>(frame.state.PictureBuffer.size()) * inputBytes / outputBytes;
  return static_cast<int32_t>(std::min<int64_t>(frame.size, limit));
}

/// Converts `length` raw bytes into PictureBuffer.
bool Convert(Frame& frame, Converter convert, int32_t length) {
  convert(frame.bytes, length, frame.state.PictureBuffer.data());
  return true;
}

/// Converts the whole picture into PictureBuffer; false when the converter refuses it (a frame
/// shorter than its format, a corrupt MJPEG frame).
bool ConvertPicture(Frame& frame, PictureConverter convert, int64_t needed) {
  if (frame.size < needed) {
    return false;
  }
  uint8_t* picture = frame.state.PictureBuffer.data();
  return convert(frame.bytes, frame.format.width, frame.format.height, picture) > 0;
}

int64_t Pixels(const Frame& f) {
  return int64_t{f.format.width} * f.format.height;
}

bool DecodeMjpeg(Frame& f) {
  uint8_t* picture = f.state.PictureBuffer.data();
  return MIPTMJPEGTo24(f.bytes, f.size, f.format.width, f.format.height, picture) > 0;
}

/// A frame that is 24-bit already is the picture.
bool TakeAsIs(Frame& f) {
  FrameBytes& picture = f.state.PictureBuffer;
  std::copy_n(f.bytes, std::min(static_cast<size_t>(f.size), picture.size()), picture.begin());
  return true;
}

struct ConversionRule {
  bool (*applies)(const Frame& frame, int32_t cameraKind);
  bool (*convert)(Frame& frame); ///< false: nothing to write
  int32_t outputWidth = 0;       ///< 0: the capture format's size
  int32_t outputHeight = 0;
};

/// The conversion table, in order: the first rule that applies is taken.
const ConversionRule kConversionRules[] = {
    {[](const Frame& f, int32_t) { return f.format.compression == 0 && f.format.bitCount == 16; },
     [](Frame& f) { return Convert(f, MIPT16to24, Limited(f, 3, 2)); }},
    {[](const Frame& f, int32_t) { return f.format.compression == 0 && f.format.bitCount == 24; },
     TakeAsIs},
    {[](const Frame& f, int32_t) { return f.format.compression == KORRIN32_FOURCC_YVU9; },
     [](Frame& f) {
       StationState& s = f.state;
       MIPTYVU9To24(f.bytes, f.format.width, f.format.height, s.PictureBuffer.data());
       return true;
     }},
    {[](const Frame& f, int32_t) { return f.format.compression == KORRIN32_FOURCC_YUYV; },
     [](Frame& f) {
       const int64_t rowBytes = (int64_t{f.format.width} + 1) / 2 * 4;
       return ConvertPicture(f, MIPTYUYVTo24, rowBytes * f.format.height);
     }},
    {[](const Frame& f, int32_t) { return f.format.compression == KORRIN32_FOURCC_NV12; },
     [](Frame& f) {
       const int64_t chroma =
           (int64_t{f.format.width} + 1) / 2 * ((int64_t{f.format.height} + 1) / 2) * 2;
       return ConvertPicture(f, MIPTNV12To24, Pixels(f) + chroma);
     }},
    {[](const Frame& f, int32_t) { return f.format.compression == KORRIN32_FOURCC_MJPG; },
     DecodeMjpeg},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindQuickCam && f.format.bitCount == 4;
     },
     [](Frame& f) { return Convert(f, MIPTQuick4to24, Limited(f, 6)); }},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindQuickCam && f.format.bitCount == 8;
     },
     [](Frame& f) { return Convert(f, MIPTQuick6to24, Limited(f, 3)); }},
    {[](const Frame& f, int32_t kind) {
       return kind == kCameraKindColorQuickCam && f.format.bitCount == 16;
     },
     [](Frame& f) { return Convert(f, MIPT16to24, Limited(f, 3, 2)); }},
    {[](const Frame& f, int32_t) { return f.size == 19200; },
     [](Frame& f) { return Convert(f, MIPT8to24, 19200); }},
    // A 96 x 72 frame comes out as its 80 x 60 centre, and is written with that size.
    {[](const Frame& f, int32_t) { return f.size == 20736; },
     [](Frame& f) { return Convert(f, MIPTPaltoNTSCSmall, 20736); }, 80, 60},
    {[](const Frame& f, int32_t) { return f.size == 38400; },
     [](Frame& f) { return Convert(f, MIPT16to24, 38400); }},
    {[](const Frame& f, int32_t) { return f.size == 57600; }, TakeAsIs},
    // Grey cameras of any other size: one byte a pixel.
    {[](const Frame& f, int32_t) {
       return f.format.compression == 0 && f.format.bitCount == 8 && f.size >= Pixels(f);
     },
     [](Frame& f) { return Convert(f, MIPT8to24, static_cast<int32_t>(Pixels(f))); }},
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

/// How the picture's file is written to a path: an OSTREL32_* result.
using PictureWriter = std::function<int32_t(const QString& path)>;

/// Writes the picture through `writeFile` and archives it; in switch-box mode names it after
/// the camera just taken and moves the box on to the next one first.
std::optional<WrittenPicture> WriteImage(StationContext& ctx, const QDateTime& takenAt,
                                         PictureKind kind, const PictureWriter& writeFile) {
  StationState& state = ctx.state;
  const Settings& settings = ctx.settings;
  QString path = PicturePath(settings);
  if (settings.AVESWT && state.switchBox.currentCamera() > 0) {
    state.switchBox.setImagePath(
        settings.Directory + QStringLiteral("/VTIMG%1.JPG").arg(state.switchBox.currentCamera()));
    state.switchBox.setCurrentCamera(NextActiveCamera(ctx));
    SelectCamera(ctx, state.switchBox.currentCamera());
    path = state.switchBox.imagePath().trimmed();
  }
  errno = 0;
  const int32_t written = writeFile(path);
  if (written != OSTREL32_OK) {
    // The library's error number means nothing to a person; the system's reason does.
    const int reason = errno;
    const ShownText failure = ShownText::of("Unable to write image file %1: %2")
                                  .arg(path, written == OSTREL32_ERROR_FILE && reason != 0
                                                 ? ShownText::systemError(reason)
                                                 : ShownText::of("error %1").arg(written));
    SetStatus(ctx, ShownText::verbatim(QStringLiteral(" %1")).arg(failure));
    ReportProblem(ctx, ProblemSource::Disk, failure);
    return std::nullopt;
  }
  ClearProblem(ctx, ProblemSource::Disk);
  // A picture that FTP would not upload is not published into S3 either.
  const bool publishes = PublishesPicture(ReadMotionRules(settings), kind);
  if (publishes) {
    state.ftpUpload.pictureWritten();
  }
  WrittenPicture picture{path,
                         ArchiveWrittenPicture(ctx, path, takenAt, kind == PictureKind::Motion)};
  if (publishes) {
    PublishWrittenPicture(ctx, path, takenAt);
  }
  return picture;
}

/// Encodes the converted 24-bit picture in PictureBuffer with its caption.
std::optional<WrittenPicture> EncodeImage(StationContext& ctx, int32_t width, int32_t height,
                                          PictureKind kind) {
  const QDateTime takenAt = ctx.now(); // before the switch box's dwell wait
  return WriteImage(ctx, takenAt, kind, [&](const QString& path) {
    CaptionWrittenPicture(ctx, width, height, takenAt);
    return CompressImageToJPEG(ctx.state.PictureBuffer.data(), width, height,
                               ctx.settings.CaptureQuality, QFile::encodeName(path).constData());
  });
}

/// Writes the camera's own MJPEG frame, made a JPEG file of `length` bytes in PictureBuffer
/// without decoding it: nothing changes its pixels. Nothing is written for a frame that was not a
/// whole picture (`length` is then the library's refusal).
std::optional<WrittenPicture> PassImage(StationContext& ctx, int32_t length, PictureKind kind) {
  if (length <= 0) {
    AddDebugLine(ctx, QStringLiteral("MJPEG frame refused (error %1)").arg(length));
    return std::nullopt;
  }
  return WriteImage(ctx, ctx.now(), kind, [&](const QString& path) {
    return WriteJPEGFile(ctx.state.PictureBuffer.data(), length,
                         QFile::encodeName(path).constData());
  });
}

/// The camera's MJPEG frame goes into the file as it is when nothing would change its pixels.
bool PassesFrameThrough(const StationContext& ctx, const FrameFormat& format) {
  return format.compression == KORRIN32_FOURCC_MJPG && ctx.settings.Caption.isEmpty();
}

/// What the grab makes of the frame the library lends it.
struct FrameReading {
  StationState& state;
  const FrameFormat& format;
  bool passThrough;        ///< the frame becomes its JPEG file in PictureBuffer, undecoded
  int32_t size = 0;        ///< S: bytes of the raw frame; 0 when the library had none to lend
  int32_t passedBytes = 0; ///< the JPEG file's bytes, or the library's refusal
  const ConversionRule* rule = nullptr;
  bool converted = false;
};

/// Runs while the library lends its image buffer, which holds still meanwhile: it converts and
/// calls nothing else of the library.
int32_t ReadFrame(const uint8_t* bytes, int32_t length, void* context) {
  auto& reading = *static_cast<FrameReading*>(context);
  StationState& state = reading.state;
  reading.size = length;
  if (reading.passThrough) {
    reading.passedBytes = MIPTMJPEGToJPEG(bytes, length, state.PictureBuffer.data(),
                                          static_cast<int32_t>(state.PictureBuffer.size()));
    return length;
  }
  Frame frame{state, reading.format, bytes, length};
  reading.rule = FindRule(frame, state.CameraKind);
  reading.converted = reading.rule != nullptr && reading.rule->convert(frame);
  return length;
}

/// The grab, with the picture written as `kind` unless `write` is off.
std::optional<WrittenPicture> Grab(StationContext& ctx, bool write, PictureKind kind) {
  StationState& state = ctx.state;
  if (state.GrabBusy) {
    return std::nullopt;
  }
  GrabGuard guard(state.GrabBusy);

  if (!state.CameraModeNote.isEmpty() && state.shown.debugMode) {
    AddDebugLine(ctx, state.CameraModeNote);
    state.CameraModeNote.clear();
  }
  FrameFormat format;
  GetVidDevHW(state.CaptureWindowHandle, &format.width, &format.height, &format.bitCount,
              &format.compression);
  AddDebugLine(ctx, QStringLiteral("Image Specs: H:%1 W:%2 B:%3 C:%4")
                        .arg(format.height)
                        .arg(format.width)
                        .arg(format.bitCount)
                        .arg(format.compression));
  if (format.width > state.MaxPictureWidth || format.height > state.MaxPictureHeight ||
      format.bitCount > kMaxBitCount) {
    ctx.view.setStatusCaption(ShownText::of("Error: Unknown Image Format!"));
    return std::nullopt;
  }
  if (!FitPictureBuffers(ctx, format.width, format.height)) {
    SetStatus(ctx, ShownText::of(" Unable to allocate image memory buffer!"));
    return std::nullopt;
  }

  // A grab that delivers nothing (a camera gone, a driver disconnected by a stop) writes
  // nothing, even when the preview counted frames since the last grab: the image buffer then
  // holds an old frame.
  const bool grabbed = MIPTVGrabFrame(state.CaptureWindowHandle) != 0;
  if (!grabbed || MIPTVGetFrameNum() == state.LastFrameNumber) {
    AddDebugLine(ctx, QStringLiteral("Image Frame #: %1").arg(state.LastFrameNumber));
    return std::nullopt;
  }
  // Converted where the library holds the frame: a copy of it would cost a frame of memory.
  FrameReading reading{state, format, write && PassesFrameThrough(ctx, format)};
  (void)MIPTVReadImage(ReadFrame, &reading);
  AddDebugLine(ctx, QStringLiteral("Image Capture Size: %1").arg(reading.size));
  state.LastFrameNumber = MIPTVGetFrameNum();
  if (reading.size <= 0) {
    return std::nullopt; // larger than the image buffer: the library kept none of it
  }

  if (reading.passThrough) {
    return PassImage(ctx, reading.passedBytes, kind);
  }
  if (reading.rule == nullptr) {
    return std::nullopt;
  }
  if (!reading.converted) {
    AddDebugLine(ctx, QStringLiteral("Frame refused by its conversion"));
    return std::nullopt;
  }
  if (!write) {
    return std::nullopt;
  }
  return EncodeImage(ctx, reading.rule->outputWidth != 0 ? reading.rule->outputWidth : format.width,
                     reading.rule->outputHeight != 0 ? reading.rule->outputHeight : format.height,
                     kind);
}

} // namespace

QString PicturePath(const Settings& settings) {
  return settings.ImageFilePath.trimmed();
}

void GrabAndSave(StationContext& ctx, bool write, PictureKind kind) {
  (void)Grab(ctx, write, kind);
}

std::optional<WrittenPicture> GrabAndWrite(StationContext& ctx, PictureKind kind) {
  return Grab(ctx, true, kind);
}

} // namespace vantelo
