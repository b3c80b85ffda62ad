#pragma once

#include "picture/timelapse_film.h"
#include "picture/timelapse_maker.h"

#include <QDate>
#include <QString>

namespace vantelo {

struct Settings;
struct StationContext;

/// The film options the Timelapse settings ask for. A TimelapseSize that is not a size is named
/// in `problem`, and the films keep the pictures' size.
struct FilmSettings {
  FilmOptions options;
  QString problem;
};
FilmSettings FilmSettingsOf(const Settings& settings);

/// What the station keeps for its daily films: the maker, and the day it last made (or tried) a
/// film of in this run.
struct DailyFilms {
  TimelapseMaker maker;
  QDate lastDay;
};

/// Tells the debug window of the film that has been made since the last call, if any; then, with
/// TimelapseDaily and an archive, once the clock has passed midnight, starts the film of the day
/// before in the background, unless that day has no pictures, already has its film, or has been
/// tried in this run (a film that failed is tried again when the station starts again). Never
/// waits for a film.
void MakeDailyFilm(StationContext& ctx);

} // namespace vantelo
