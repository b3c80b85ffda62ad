#include "station/picture_options.h"

#include "picture/caption_painter.h"
#include "settings/settings.h"
#include "settings/value_conversion.h"
#include "station/option_fields.h"

#include <algorithm>

namespace vantelo {

namespace {

/// Stored values beyond a box's range (an edited file) show at its end.
int InRange(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

constexpr TextField kLiveTexts[] = {
    {&OptionsForm::txtLivePath, &Settings::LivePath, true},
    {&OptionsForm::txtLiveSize, &Settings::LiveSize, true},
};
constexpr SwitchField kLiveSwitches[] = {{&OptionsForm::chkLiveEnabled, &Settings::LiveEnabled}};
constexpr NumberField kLiveNumbers[] = {
    {&OptionsForm::spnLiveFrameRate, &Settings::LiveFrameRate, kLiveFrameRateRange},
    {&OptionsForm::spnLiveQuality, &Settings::LiveQuality, kLiveQualityRange},
    {&OptionsForm::spnLiveMaxViewers, &Settings::LiveMaxViewers, kLiveMaxViewersRange},
};
constexpr FieldGroup kLiveFields{kLiveTexts, kLiveSwitches, kLiveNumbers};

} // namespace

void FillPictureOptions(const Settings& settings, OptionsForm& form) {
  form.txtCaption = settings.Caption;
  form.optCaptionTop = CaptionPositionFromText(settings.CaptionPosition) == CaptionPosition::Top;
  form.spnCaptionSize = InRange(settings.CaptionSize, kCaptionSizeRange);
  form.txtArchiveDirectory = settings.ArchiveDirectory;
  form.spnArchiveKeepDays = InRange(settings.ArchiveKeepDays, kArchiveKeepDaysRange);
  form.spnArchiveMaxMB = InRange(settings.ArchiveMaxMB, kArchiveMaxMBRange);
  form.chkAlignToClock = settings.AlignToClock;
  FillFields(kLiveFields, settings, form);
}

void TakeOverPictureOptions(const OptionsForm& form, Settings& settings) {
  settings.Caption = form.txtCaption;
  settings.CaptionPosition = form.optCaptionTop ? QStringLiteral("top") : QStringLiteral("bottom");
  settings.CaptionSize = static_cast<int16_t>(InRange(form.spnCaptionSize, kCaptionSizeRange));
  settings.ArchiveDirectory = TrimBlanks(form.txtArchiveDirectory);
  settings.ArchiveKeepDays = InRange(form.spnArchiveKeepDays, kArchiveKeepDaysRange);
  settings.ArchiveMaxMB = InRange(form.spnArchiveMaxMB, kArchiveMaxMBRange);
  settings.AlignToClock = form.chkAlignToClock;
  TakeOverFields(kLiveFields, form, settings);
}

} // namespace vantelo
