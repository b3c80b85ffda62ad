#pragma once

#include "picture/timelapse_film.h"
#include "station/options_form.h"

#include <QString>

namespace vantelo {

struct Settings;

/// The ranges of the Picture tab's spin boxes; 0 is "from the picture" or "no limit".
inline constexpr SliderRange kCaptionSizeRange{0, 240};
inline constexpr SliderRange kArchiveKeepDaysRange{0, 36500};
inline constexpr SliderRange kArchiveMaxMBRange{0, 1 << 30};
inline constexpr SliderRange kTimelapseFpsRange{1, kMaxFilmFps};
inline constexpr SliderRange kTimelapseQualityRange{0, kMaxFilmQuality};
inline constexpr SliderRange kLiveFrameRateRange{1, 30};
inline constexpr SliderRange kLiveQualityRange{1, 100};
inline constexpr SliderRange kLiveMaxViewersRange{1, 1000};

/// Why Apply refuses the film size the box holds: anything but WIDTHxHEIGHT within the largest
/// film, or nothing for the pictures' own size. Empty when Apply takes it.
[[nodiscard]] QString FilmSizeRefusal(const QString& text);

/// Opening: the Picture tab's controls show the [Picture] and [Live] settings.
void FillPictureOptions(const Settings& settings, OptionsForm& form);

/// Apply: the Picture tab's controls become the [Picture] and [Live] settings; the live view
/// takes them when the web server is next loaded.
void TakeOverPictureOptions(const OptionsForm& form, Settings& settings);

} // namespace vantelo
