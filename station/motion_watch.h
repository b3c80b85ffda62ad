#pragma once

#include "korrin32.h"
#include "motion/frame_sampler.h"
#include "motion/grey_image.h"
#include "motion/motion_detector.h"
#include "station/motion_command.h"
#include "station/motion_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vantelo {

struct StationContext;

/// Motion on the camera's stream: while detection is enabled and the capture cycle runs, the
/// library's frame tap hands the watch up to 10 frames a second in the camera's own format,
/// beside the preview and at its rate; each is brought down to the detector's small grey picture
/// while the library lends it and analysed afterwards. Motion writes a picture at once through
/// the grab path, archived as a motion picture, says the changed share in the status line and
/// runs OnMotion. The Station owns it and calls update() after each dispatch of the library's
/// due work and whenever the cycle may have been switched.
class MotionWatch final : public QObject {
  Q_OBJECT

public:
  explicit MotionWatch(StationContext& ctx, QObject* parent = nullptr);
  ~MotionWatch() override;
  MotionWatch(const MotionWatch&) = delete;
  MotionWatch& operator=(const MotionWatch&) = delete;

  /// Puts the tap on the capture window or takes it off as the station now is, then analyses
  /// the frame the tap handed over since the last call, if any.
  void update();

  /// Frames analysed since the watch was made.
  [[nodiscard]] std::int64_t framesAnalysed() const { return framesAnalysed_; }

  MotionCommand& command() { return command_; }

signals:
  /// Motion was seen and its picture written (the archive's copy if there is one).
  void motionPictureWritten(const QString& path, double changedShare);

private:
  static void tapped(int32_t window, const KORRIN32_FORMAT* format, const uint8_t* bytes,
                     int32_t length, void* context);
  /// The tap's work while the library lends the frame: the small grey picture, nothing more.
  void sample(const KORRIN32_FORMAT& format, std::span<const std::uint8_t> bytes);
  void followStation();
  void tellUnreadableFormat();
  /// The detector for the rules, made again when they changed (the options were applied).
  [[nodiscard]] motion::MotionDetector* detectorFor(const MotionRules& rules);
  void onMotion(const MotionRules& rules, double changedShare);

  StationContext& ctx_;
  QElapsedTimer clock_;
  int32_t tappedWindow_ = 0; ///< the capture window the tap is on; 0 for none
  motion::FrameSampler sampler_;
  motion::GreyImage picture_;
  std::optional<std::chrono::milliseconds> sampledAt_; ///< picture_ waits to be analysed
  std::unique_ptr<motion::MotionDetector> detector_;
  MotionRules detectorRules_; ///< the rules detector_ was made for
  QString unreadableFormat_;  ///< the last format the tap handed that the detector cannot read
  QString toldFormat_;        ///< the unreadable format last said in the status line
  std::int64_t framesAnalysed_ = 0;
  MotionCommand command_;
};

} // namespace vantelo
