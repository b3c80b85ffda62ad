/*
 * Carries the motion group between the stored settings and the options form. Filling takes
 * threshold, gap and heartbeat through ReadMotionRules, so those boxes show the values in effect,
 * while the other controls copy their settings directly. Taking over limits the numbers to their
 * ranges once more and writes them back, comparing the threshold first with what filling would
 * have shown.
 */
#include "station/motion_options.h"

#include "settings/settings.h"
#include "settings/value_conversion.h"
#include "station/motion_rules.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

namespace {

constexpr double kPercent = 100.0;
constexpr double kHundredths = 100.0;

int InRange(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

/// The threshold as the box shows it: in percent, to two decimals, within its range.
double ShownThreshold(double percent) {
  return std::clamp(std::round(percent * kHundredths) / kHundredths, kMotionThresholdMinimum,
                    kMotionThresholdMaximum);
}

} // namespace

void FillMotionOptions(const Settings& settings, OptionsForm& form) {
  const MotionRules rules = ReadMotionRules(settings);
  form.motionEnabled = settings.MotionEnabled;
  form.motionThreshold = ShownThreshold(rules.threshold * kPercent);
  form.motionMask = settings.MotionMask;
  // A negative stored gap arrives here as the default of 2000 ms and shows as 2.
  form.motionMinimumGap = InRange(
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(rules.minimumGap).count()),
      kMotionMinimumGapRange);
  form.motionPictures = settings.MotionPictures;
  form.motionHeartbeatMinutes =
      InRange(static_cast<int>(rules.heartbeat.count()), kMotionHeartbeatRange);
  form.motionPublish = settings.MotionPublish;
  form.motionOnMotion = settings.MotionOnMotion;
}

void TakeOverMotionOptions(const OptionsForm& form, Settings& settings) {
  settings.MotionEnabled = form.motionEnabled;
  const double threshold = ShownThreshold(form.motionThreshold);
  // Both sides are rounded alike: a stored 0.126 shows as 0.13, and an untouched 0.13 compares
  // equal, so the finer text survives. The settings must still hold the old threshold at this
  // point.
  if (threshold != ShownThreshold(ReadMotionRules(settings).threshold * kPercent)) {
    settings.MotionThreshold = QString::number(threshold);
  }
  settings.MotionMask = TrimBlanks(form.motionMask);
  settings.MotionMinimumGap = InRange(form.motionMinimumGap, kMotionMinimumGapRange);
  settings.MotionPictures = form.motionPictures;
  settings.MotionHeartbeatMinutes = InRange(form.motionHeartbeatMinutes, kMotionHeartbeatRange);
  settings.MotionPublish = form.motionPublish;
  settings.MotionOnMotion = TrimBlanks(form.motionOnMotion);
}

} // namespace vantelo
