/*
 * Starts the film of the day before in the background and reports it once it is done.
 * `MakeDailyFilm` first collects a finished film from the maker, then decides whether a new one is
 * due. `lastDay` joins the two halves: it names the day in the report and keeps a day from being
 * tried twice.
 */
#include "station/timelapse_films.h"

#include "picture/archive_layout.h"
#include "picture/timelapse_film_name.h"
#include "settings/settings.h"
#include "station/station_context.h"

#include <QDir>
#include <QFileInfo>

namespace vantelo {

namespace {

QString FilmLine(const FilmResult& film, QDate day) {
  if (!film.error.isEmpty()) {
    return QStringLiteral("Time-lapse: no film of %1: %2").arg(ArchiveDayName(day), film.error);
  }
  return QStringLiteral("Time-lapse: ") + FilmSummary(film);
}

} // namespace

FilmSettings FilmSettingsOf(const Settings& settings) {
  FilmSettings film;
  film.options.fps = settings.TimelapseFps;
  film.options.quality = settings.TimelapseQuality;
  if (const auto size = ParseFilmSize(settings.TimelapseSize)) {
    film.options.size = *size;
  } else {
    film.problem = QStringLiteral("TimelapseSize %1 is not WIDTHxHEIGHT; the films keep the "
                                  "pictures' size")
                       .arg(settings.TimelapseSize);
  }
  return film;
}

void MakeDailyFilm(StationContext& ctx) {
  DailyFilms& films = ctx.pictures.films;
  // Collected before `lastDay` can move on, because the report takes its day from there, and
  // before the settings are looked at, so a film is still reported after daily films were switched
  // off.
  if (const auto film = films.maker.finished()) {
    AddDebugLine(ctx, FilmLine(*film, films.lastDay));
  }
  const Settings& settings = ctx.settings;
  if (!settings.TimelapseDaily || settings.ArchiveDirectory.isEmpty()) {
    return;
  }
  const QDate yesterday = ctx.now().date().addDays(-1);
  if (films.lastDay == yesterday) {
    return;
  }
  const QString archive = settings.ArchiveDirectory;
  if (!QFileInfo(archive + QLatin1Char('/') + ArchiveDayName(yesterday)).isDir() ||
      QFileInfo::exists(archive + QLatin1Char('/') + TimelapseFilmName(yesterday))) {
    // A day with nothing to do counts as tried, so later calls that day return before they look at
    // the disk.
    films.lastDay = yesterday;
    return;
  }
  const FilmSettings film = FilmSettingsOf(settings);
  if (!films.maker.start(archive, yesterday, film.options)) {
    return; // the film before is still being made: asked again at the next capture
  }
  // Set after the maker has accepted the day; a busy maker leaves the day open for another
  // attempt.
  films.lastDay = yesterday;
  if (!film.problem.isEmpty()) {
    AddDebugLine(ctx, QStringLiteral("Time-lapse: ") + film.problem);
  }
}

} // namespace vantelo
