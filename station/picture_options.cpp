/*
 * Moves the picture, archive, film and live view options between the settings and the dialog's
 * form, and words the refusal of a bad film size. Caption and archive values are copied one by
 * one, while the film and live values go through field tables that serve both directions. Taking
 * over does not call the film size check, so a caller has to ask FilmSizeRefusal first.
 */
#include "station/picture_options.h"

#include "picture/caption_painter.h"
#include "settings/settings.h"
#include "settings/value_conversion.h"
#include "station/option_fields.h"
#include "station/station_messages.h"

#include <algorithm>
#include <optional>

namespace vantelo {

namespace {

/// Stored values beyond a box's range (an edited file) show at its end.
int InRange(int value, SliderRange range) {
  return std::clamp(value, range.minimum, range.maximum);
}

// Each row ties a form member to its setting, and the same rows are used for filling and taking
// over, so a new live field is added here once.
constexpr TextField kLiveTexts[] = {
    {&OptionsForm::livePath, &Settings::LivePath, true},
    {&OptionsForm::liveSize, &Settings::LiveSize, true},
};
constexpr SwitchField kLiveSwitches[] = {{&OptionsForm::liveEnabled, &Settings::LiveEnabled}};
constexpr NumberField kLiveNumbers[] = {
    {&OptionsForm::liveFrameRate, &Settings::LiveFrameRate, kLiveFrameRateRange},
    {&OptionsForm::liveQuality, &Settings::LiveQuality, kLiveQualityRange},
    {&OptionsForm::liveMaxViewers, &Settings::LiveMaxViewers, kLiveMaxViewersRange},
};
constexpr FieldGroup kLiveFields{kLiveTexts, kLiveSwitches, kLiveNumbers};

constexpr TextField kFilmTexts[] = {{&OptionsForm::timelapseSize, &Settings::TimelapseSize, true}};
constexpr SwitchField kFilmSwitches[] = {{&OptionsForm::timelapseDaily, &Settings::TimelapseDaily}};
constexpr NumberField kFilmNumbers[] = {
    {&OptionsForm::timelapseFps, &Settings::TimelapseFps, kTimelapseFpsRange},
    {&OptionsForm::timelapseQuality, &Settings::TimelapseQuality, kTimelapseQualityRange},
};
constexpr FieldGroup kFilmFields{kFilmTexts, kFilmSwitches, kFilmNumbers};

} // namespace

QString FilmSizeRefusal(const QString& text) {
  const std::optional<QSize> size = ParseFilmSize(text);
  // Only the upper bounds are tested here; whether a text is a size at all, the empty one
  // included, is decided by ParseFilmSize.
  if (size && size->width() <= kLargestFilm.width() && size->height() <= kLargestFilm.height()) {
    return {};
  }
  // The typed text is put in last, so a "%1" in it is not taken for a placeholder.
  return StationMessages::tr("The film size must be WIDTHxHEIGHT, at most %1x%2, or empty for "
                             "the pictures' size; not '%3'.")
      .arg(kLargestFilm.width())
      .arg(kLargestFilm.height())
      .arg(TrimBlanks(text));
}

void FillPictureOptions(const Settings& settings, OptionsForm& form) {
  form.caption = settings.Caption;
  // Any position but Top shows as Bottom, and the next Apply then stores "bottom".
  form.captionOnTop = CaptionPositionFromText(settings.CaptionPosition) == CaptionPosition::Top;
  form.captionSize = InRange(settings.CaptionSize, kCaptionSizeRange);
  form.archiveDirectory = settings.ArchiveDirectory;
  form.archiveKeepDays = InRange(settings.ArchiveKeepDays, kArchiveKeepDaysRange);
  form.archiveMaxMB = InRange(settings.ArchiveMaxMB, kArchiveMaxMBRange);
  form.alignToClock = settings.AlignToClock;
  FillFields(kFilmFields, settings, form);
  FillFields(kLiveFields, settings, form);
}

void TakeOverPictureOptions(const OptionsForm& form, Settings& settings) {
  settings.Caption = form.caption;
  settings.CaptionPosition = form.captionOnTop ? QStringLiteral("top") : QStringLiteral("bottom");
  // Clamping comes before the narrowing: 70000 becomes 240, where the cast alone would wrap it to
  // 4464.
  settings.CaptionSize = static_cast<int16_t>(InRange(form.captionSize, kCaptionSizeRange));
  // A name of blanks only ends up empty, which turns archiving off.
  settings.ArchiveDirectory = TrimBlanks(form.archiveDirectory);
  settings.ArchiveKeepDays = InRange(form.archiveKeepDays, kArchiveKeepDaysRange);
  settings.ArchiveMaxMB = InRange(form.archiveMaxMB, kArchiveMaxMBRange);
  settings.AlignToClock = form.alignToClock;
  TakeOverFields(kFilmFields, form, settings);
  TakeOverFields(kLiveFields, form, settings);
}

} // namespace vantelo
