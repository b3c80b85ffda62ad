#include "station/motion_watch.h"

#include "korrin32.h"
#include "motion/motion_mask.h"
#include "settings/settings.h"
#include "station/grab_and_save.h"
#include "station/station_context.h"

#include <QFile>

#include <optional>

namespace vantelo {

namespace {

/// The detector's reading of a frame of the capture format; nothing for formats it cannot read.
std::optional<motion::FrameFormat> DetectorFormat(int32_t bitCount, int32_t compression) {
  switch (compression) {
  case KORRIN32_FOURCC_YUYV:
    return motion::FrameFormat::Yuyv;
  case KORRIN32_FOURCC_NV12:
    return motion::FrameFormat::Nv12;
  case KORRIN32_FOURCC_MJPG:
    return motion::FrameFormat::Mjpeg;
  case 0:
    if (bitCount == 24) {
      return motion::FrameFormat::Bgr24BottomUp;
    }
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

bool SameDetector(const MotionRules& a, const MotionRules& b) {
  return a.threshold == b.threshold && a.minimumGap == b.minimumGap && a.mask == b.mask;
}

} // namespace

MotionWatch::MotionWatch(StationContext& ctx, QObject* parent)
    : QObject(parent), ctx_(ctx),
      command_([this](const QString& line) { SetStatus(ctx_, QStringLiteral(" ") + line); }) {
  clock_.start();
}

motion::MotionDetector* MotionWatch::detectorFor(const MotionRules& rules) {
  if (detector_ != nullptr && SameDetector(rules, detectorRules_)) {
    return detector_.get();
  }
  motion::GreyImage mask;
  if (!rules.mask.isEmpty()) {
    motion::MaskFile file = motion::readMaskFile(QFile::encodeName(rules.mask).toStdString());
    if (file.error.empty()) {
      mask = std::move(file.image);
    } else {
      // The whole picture is watched rather than none: a mask that cannot be read must not
      // silence the camera.
      SetStatus(ctx_, QStringLiteral(" Motion mask %1 not read (%2); the whole picture is watched")
                          .arg(rules.mask, QString::fromStdString(file.error)));
    }
  }
  detector_ = std::make_unique<motion::MotionDetector>(
      motion::MotionSettings{rules.threshold, rules.minimumGap}, std::move(mask));
  detectorRules_ = rules;
  return detector_.get();
}

void MotionWatch::frameDelivered() {
  const StationState& state = ctx_.state;
  if (!ctx_.settings.MotionEnabled || state.cycle.paused() || !state.VideoReady) {
    return;
  }
  const int32_t frameNumber = MIPTVGetFrameNum();
  if (frameNumber == lastFrameNumber_) {
    return;
  }
  lastFrameNumber_ = frameNumber;
  const MotionRules rules = ReadMotionRules(ctx_.settings);
  motion::MotionDetector* detector = detectorFor(rules);
  const std::chrono::milliseconds now{clock_.elapsed()};
  if (!detector->due(now)) {
    return;
  }
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;
  int32_t compression = 0;
  GetVidDevHW(state.CaptureWindowHandle, &width, &height, &bitCount, &compression);
  const std::optional<motion::FrameFormat> format = DetectorFormat(bitCount, compression);
  if (!format) {
    const QString described =
        QStringLiteral("%1 bits, compression %2").arg(bitCount).arg(compression);
    if (described != unreadableFormat_) {
      unreadableFormat_ = described;
      SetStatus(ctx_, QStringLiteral(" Motion detection cannot read frames of %1").arg(described));
    }
    return;
  }
  // As large as the biggest frame of the format: MJPEG frames are as long as they need.
  frame_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const int32_t length = MIPTVGetImage(frame_.data(), static_cast<int32_t>(frame_.size()));
  if (length <= 0) {
    return;
  }
  const motion::Frame frame{
      *format, width, height,
      std::span<const std::uint8_t>(frame_.data(), static_cast<std::size_t>(length))};
  if (sampler_.sample(frame, picture_) != motion::SampleStatus::Ok) {
    return;
  }
  const motion::Analysis analysis = detector->analyse(picture_, now);
  if (analysis.event) {
    onMotion(rules, analysis.changedShare);
  }
}

void MotionWatch::onMotion(const MotionRules& rules, double changedShare) {
  const QDateTime at = ctx_.now();
  const QString share = QString::number(changedShare * 100.0, 'f', 1);
  const std::optional<WrittenPicture> written = GrabAndWrite(ctx_, PictureKind::Motion);
  if (!written) {
    SetStatus(
        ctx_,
        QStringLiteral(" Motion (%1% of the picture changed), no picture written").arg(share));
    return;
  }
  const QString path = written->archived.isEmpty() ? written->path : written->archived;
  SetStatus(ctx_, QStringLiteral(" Motion: %1% of the picture changed, %2").arg(share, path));
  emit motionPictureWritten(path, changedShare);
  if (!rules.onMotionError.isEmpty()) {
    SetStatus(ctx_, QStringLiteral(" ") + rules.onMotionError);
  } else if (!rules.onMotion.isEmpty() && !command_.start(rules.onMotion, path, at, changedShare)) {
    AddDebugLine(ctx_, QStringLiteral("OnMotion still running; not started again"));
  }
}

} // namespace vantelo
