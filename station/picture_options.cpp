#include "station/picture_options.h"

#include "picture/caption_painter.h"
#include "settings/settings.h"
#include "settings/value_conversion.h"

#include <algorithm>

namespace vantelo {

namespace {

/// Stored values beyond a box's range (an edited file) show at its end.
int InRange(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

} // namespace

void FillPictureOptions(const Settings& settings, OptionsForm& form) {
  form.txtCaption = settings.Caption;
  form.optCaptionTop = CaptionPositionFromText(settings.CaptionPosition) == CaptionPosition::Top;
  form.spnCaptionSize = InRange(settings.CaptionSize, kCaptionSizeRange);
  form.txtArchiveDirectory = settings.ArchiveDirectory;
  form.spnArchiveKeepDays = InRange(settings.ArchiveKeepDays, kArchiveKeepDaysRange);
  form.spnArchiveMaxMB = InRange(settings.ArchiveMaxMB, kArchiveMaxMBRange);
  form.chkAlignToClock = settings.AlignToClock;
  form.chkLiveEnabled = settings.LiveEnabled;
  form.txtLivePath = settings.LivePath;
  form.spnLiveFrameRate = InRange(settings.LiveFrameRate, kLiveFrameRateRange);
  form.txtLiveSize = settings.LiveSize;
  form.spnLiveQuality = InRange(settings.LiveQuality, kLiveQualityRange);
  form.spnLiveMaxViewers = InRange(settings.LiveMaxViewers, kLiveMaxViewersRange);
}

void TakeOverPictureOptions(const OptionsForm& form, Settings& settings) {
  settings.Caption = form.txtCaption;
  settings.CaptionPosition = form.optCaptionTop ? QStringLiteral("top") : QStringLiteral("bottom");
  settings.CaptionSize = static_cast<int16_t>(InRange(form.spnCaptionSize, kCaptionSizeRange));
  settings.ArchiveDirectory = TrimBlanks(form.txtArchiveDirectory);
  settings.ArchiveKeepDays = InRange(form.spnArchiveKeepDays, kArchiveKeepDaysRange);
  settings.ArchiveMaxMB = InRange(form.spnArchiveMaxMB, kArchiveMaxMBRange);
  settings.AlignToClock = form.chkAlignToClock;
  settings.LiveEnabled = form.chkLiveEnabled;
  settings.LivePath = TrimBlanks(form.txtLivePath);
  settings.LiveFrameRate = InRange(form.spnLiveFrameRate, kLiveFrameRateRange);
  settings.LiveSize = TrimBlanks(form.txtLiveSize);
  settings.LiveQuality = InRange(form.spnLiveQuality, kLiveQualityRange);
  settings.LiveMaxViewers = InRange(form.spnLiveMaxViewers, kLiveMaxViewersRange);
}

} // namespace vantelo
