/*
 * Connects the capture library's frame tap to the motion detector in two steps. The tap's callback
 * shrinks a frame into picture_ and stamps sampledAt_; the next update() takes that stamp,
 * analyses the picture and, on an event, has a picture written, announced and handed to the
 * command. update() also installs or removes the tap as the station's state demands. An unreadable
 * frame format is only noted in the callback and put in the status line by update().
 */
#include "station/motion_watch.h"

#include "motion/motion_mask.h"
#include "settings/settings.h"
#include "station/grab_and_save.h"
#include "station/station_context.h"

#include <QFile>

#include <utility>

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
    // Uncompressed frames are read at 24 bits only; a compression of 0 with 16 or 32 bits counts
    // as unreadable.
    if (bitCount == 24) {
      return motion::FrameFormat::Bgr24BottomUp;
    }
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// Compares just the rules that detectorFor builds a detector from. A changed heartbeat or command
// therefore keeps the detector and the background it has learnt.
bool SameDetector(const MotionRules& a, const MotionRules& b) {
  return a.threshold == b.threshold && a.minimumGap == b.minimumGap && a.mask == b.mask;
}

// Dividing two durations gives a whole number, rounded down: an interval of 100 ms would ask the
// tap for 10 frames a second.
constexpr int32_t kAnalysedPerSecond = static_cast<int32_t>(
    std::chrono::milliseconds(std::chrono::seconds(1)) / motion::MotionDetector::AnalysedInterval);

} // namespace

MotionWatch::MotionWatch(StationContext& ctx, QObject* parent)
    : QObject(parent), ctx_(ctx), command_([this](const QString& line) {
        SetStatus(ctx_, ShownText::verbatim(QLatin1Char(' ') + line));
      }) {
  // Started here because sample() reads elapsed(), which has no defined value on a timer that was
  // not started.
  clock_.start();
}

// The library must not call a watch that is gone. Nothing is left to do when the window refuses
// the removal: it has no driver then, and the watch goes all the same.
MotionWatch::~MotionWatch() {
  if (tappedWindow_ != 0) {
    [[maybe_unused]] const int32_t removed = MIPTVSetFrameTap(tappedWindow_, 0, nullptr, nullptr);
  }
}

void MotionWatch::tapped(int32_t, const KORRIN32_FORMAT* format, const uint8_t* bytes,
                         int32_t length, void* context) {
  if (format != nullptr && bytes != nullptr && length > 0) {
    // The context is the `this` that followStation passed when it installed the tap, so the cast
    // must name the same class.
    static_cast<MotionWatch*>(context)->sample(
        *format, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
  }
}

void MotionWatch::sample(const KORRIN32_FORMAT& format, std::span<const std::uint8_t> bytes) {
  const std::optional<motion::FrameFormat> readable =
      DetectorFormat(format.bitCount, format.compression);
  if (!readable) {
    // The waiting picture and its stamp stay as they are; update() compares this text with the one
    // last told.
    unreadableFormat_ =
        QStringLiteral("%1 bits, compression %2").arg(format.bitCount).arg(format.compression);
    return;
  }
  const motion::Frame frame{*readable, format.width, format.height, bytes};
  if (sampler_.sample(frame, picture_) == motion::SampleStatus::Ok) {
    // The stamp is the time of sampling, not of analysis. A second frame before the next update()
    // replaces picture_ and the stamp, so only the newest is analysed.
    sampledAt_ = std::chrono::milliseconds(clock_.elapsed());
  }
}

void MotionWatch::followStation() {
  const StationState& state = ctx_.state;
  const bool watching = ctx_.settings.MotionEnabled && !state.cycle.paused() && state.VideoReady;
  const int32_t window = watching ? state.CaptureWindowHandle : 0;
  // Without this return each update() would throw the detector away and it would never keep a
  // background.
  if (window == tappedWindow_) {
    return;
  }
  if (tappedWindow_ != 0) {
    // A window whose driver went refuses the removal; the tap is installed afresh when the
    // station watches again.
    if (MIPTVSetFrameTap(tappedWindow_, 0, nullptr, nullptr) == 0) {
      AddDebugLine(ctx_, QStringLiteral("Motion watch: frame tap not removed"));
    }
    tappedWindow_ = 0;
  }
  // A frame still waiting belongs to the earlier watch and must not be the first one a new
  // detector sees.
  sampledAt_.reset();
  // A background learnt before a pause says nothing of the picture after it.
  detector_.reset();
  if (window != 0 &&
      MIPTVSetFrameTap(window, kAnalysedPerSecond, &MotionWatch::tapped, this) != 0) {
    // Recorded only on success. After a refusal it stays 0, so the next update() tries again as
    // long as the station is watching.
    tappedWindow_ = window;
  }
}

void MotionWatch::tellUnreadableFormat() {
  // Both texts start empty, so nothing is said at first; after that a format is told once, until a
  // different unreadable one arrives.
  if (unreadableFormat_ == toldFormat_) {
    return;
  }
  toldFormat_ = unreadableFormat_;
  SetStatus(ctx_, ShownText::of(" Motion detection cannot read frames of %1").arg(toldFormat_));
}

motion::MotionDetector* MotionWatch::detectorFor(const MotionRules& rules) {
  if (detector_ != nullptr && SameDetector(rules, detectorRules_)) {
    return detector_.get();
  }
  // Left empty when no mask is set or its file fails to load.
  motion::GreyImage mask;
  if (!rules.mask.isEmpty()) {
    motion::MaskFile file = motion::readMaskFile(QFile::encodeName(rules.mask).toStdString());
    if (file.error.empty()) {
      mask = std::move(file.image);
    } else {
      // The whole picture is watched rather than none: a mask that cannot be read must not
      // silence the camera.
      SetStatus(ctx_, ShownText::of(" Motion mask %1 not read (%2); the whole picture is watched")
                          .arg(rules.mask, QString::fromStdString(file.error)));
    }
  }
  detector_ = std::make_unique<motion::MotionDetector>(
      motion::MotionSettings{rules.threshold, rules.minimumGap}, std::move(mask));
  // Remembered even when the mask could not be read, so the message above is not repeated for each
  // frame. A mask file corrected under the same name is read when the detector is next made, for
  // instance after a pause.
  detectorRules_ = rules;
  return detector_.get();
}

void MotionWatch::update() {
  // Comes first because it may remove the tap or drop the waiting frame that the test below looks
  // for.
  followStation();
  tellUnreadableFormat();
  if (tappedWindow_ == 0 || !sampledAt_) {
    return;
  }
  // Emptying the stamp uses the frame up, even if the detector then finds it not due.
  const std::chrono::milliseconds at = *std::exchange(sampledAt_, std::nullopt);
  const MotionRules rules = ReadMotionRules(ctx_.settings);
  motion::MotionDetector* detector = detectorFor(rules);
  if (!detector->due(at)) {
    return;
  }
  ++framesAnalysed_;
  const motion::Analysis analysis = detector->analyse(picture_, at);
  if (analysis.event) {
    onMotion(rules, analysis.changedShare);
  }
}

void MotionWatch::onMotion(const MotionRules& rules, double changedShare) {
  // Taken before the grab, so the command gets the time of the motion and not that of the finished
  // file.
  const QDateTime at = ctx_.now();
  // The share is a fraction of 1: 0.1234 reads as 12.3.
  const QString share = QString::number(changedShare * 100.0, 'f', 1);
  const std::optional<WrittenPicture> written = GrabAndWrite(ctx_, PictureKind::Motion);
  // Without a picture there is no path to pass on, so neither the signal nor the command follows.
  if (!written) {
    SetStatus(ctx_,
              ShownText::of(" Motion (%1% of the picture changed), no picture written").arg(share));
    return;
  }
  const QString path = written->archived.isEmpty() ? written->path : written->archived;
  SetStatus(ctx_, ShownText::of(" Motion: %1% of the picture changed, %2").arg(share, path));
  emit motionPictureWritten(path, changedShare);
  // A command line that could not be split is reported at each motion picture, after the picture
  // has been written and signalled.
  if (!rules.onMotionError.isEmpty()) {
    SetStatus(ctx_, ShownText::verbatim(QLatin1Char(' ') + rules.onMotionError));
  } else if (!rules.onMotion.isEmpty() && !command_.start(rules.onMotion, path, at, changedShare)) {
    AddDebugLine(ctx_, QStringLiteral("OnMotion still running; not started again"));
  }
}

} // namespace vantelo
