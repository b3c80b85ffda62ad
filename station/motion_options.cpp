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
  form.chkMotionEnabled = settings.MotionEnabled;
  form.spnMotionThreshold = ShownThreshold(rules.threshold * kPercent);
  form.txtMotionMask = settings.MotionMask;
  form.spnMotionMinimumGap = InRange(
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(rules.minimumGap).count()),
      kMotionMinimumGapRange);
  form.cboMotionPictures = settings.MotionPictures;
  form.spnMotionHeartbeatMinutes =
      InRange(static_cast<int>(rules.heartbeat.count()), kMotionHeartbeatRange);
  form.cboMotionPublish = settings.MotionPublish;
  form.txtMotionOnMotion = settings.MotionOnMotion;
}

void TakeOverMotionOptions(const OptionsForm& form, Settings& settings) {
  settings.MotionEnabled = form.chkMotionEnabled;
  const double threshold = ShownThreshold(form.spnMotionThreshold);
  if (threshold != ShownThreshold(ReadMotionRules(settings).threshold * kPercent)) {
    settings.MotionThreshold = QString::number(threshold);
  }
  settings.MotionMask = TrimBlanks(form.txtMotionMask);
  settings.MotionMinimumGap = InRange(form.spnMotionMinimumGap, kMotionMinimumGapRange);
  settings.MotionPictures = form.cboMotionPictures;
  settings.MotionHeartbeatMinutes = InRange(form.spnMotionHeartbeatMinutes, kMotionHeartbeatRange);
  settings.MotionPublish = form.cboMotionPublish;
  settings.MotionOnMotion = TrimBlanks(form.txtMotionOnMotion);
}

} // namespace vantelo
