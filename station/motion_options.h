#pragma once

#include "station/options_form.h"

namespace vantelo {

struct Settings;

/// The ranges of the motion group's number boxes.
inline constexpr SliderRange kMotionMinimumGapRange{0, 86400};
inline constexpr SliderRange kMotionHeartbeatRange{1, 10080};
/// Threshold in percent, to two decimals.
inline constexpr double kMotionThresholdMinimum = 0.01;
inline constexpr double kMotionThresholdMaximum = 100.0;

/// Opening: the motion group's controls show the [Motion] settings as the station reads them, so
/// a value it would not take shows as the default it takes instead.
void FillMotionOptions(const Settings& settings, OptionsForm& form);

/// Apply: the motion group's controls become the [Motion] settings; the detector takes them on
/// its next frame. A threshold the user left as it was keeps its stored text.
void TakeOverMotionOptions(const OptionsForm& form, Settings& settings);

} // namespace vantelo
