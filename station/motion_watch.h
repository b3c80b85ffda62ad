#pragma once

#include "motion/frame_sampler.h"
#include "motion/grey_image.h"
#include "motion/motion_detector.h"
#include "station/motion_command.h"
#include "station/motion_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace vantelo {

struct StationContext;

/// Motion on the camera's stream: each preview frame the library delivers while the capture
/// cycle runs is looked at (at most 10 a second), and motion writes a picture at once through
/// the grab path, archived as a motion picture, says the changed share in the status line and
/// runs OnMotion. The Station owns it and calls frameDelivered() after each dispatch.
class MotionWatch final : public QObject {
  Q_OBJECT

public:
  explicit MotionWatch(StationContext& ctx, QObject* parent = nullptr);

  /// The library may have delivered a frame into its image buffer.
  void frameDelivered();

  MotionCommand& command() { return command_; }

signals:
  /// Motion was seen and its picture written (the archive's copy if there is one).
  void motionPictureWritten(const QString& path, double changedShare);

private:
  /// The detector for the rules, made again when they changed (the options were applied).
  [[nodiscard]] motion::MotionDetector* detectorFor(const MotionRules& rules);
  void onMotion(const MotionRules& rules, double changedShare);

  StationContext& ctx_;
  QElapsedTimer clock_;
  motion::FrameSampler sampler_;
  motion::GreyImage picture_;
  std::vector<std::uint8_t> frame_;
  std::unique_ptr<motion::MotionDetector> detector_;
  MotionRules detectorRules_; ///< the rules detector_ was made for
  int32_t lastFrameNumber_ = -1;
  QString unreadableFormat_; ///< the format last told as one the detector cannot read
  MotionCommand command_;
};

} // namespace vantelo
