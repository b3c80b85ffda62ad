/*
 * Makes the film of one day in the foreground for the command line. `MakeFilmOfDay` loads the
 * settings file, turns its Timelapse values into film options and runs `MakeDayFilm`, whose
 * callback feeds the progress bar. Warnings, the bar and errors go to standard error, so standard
 * output carries the summary line alone.
 */
#include "station/timelapse_command.h"

#include "settings/ini_settings_store.h"
#include "settings/settings.h"
#include "station/command_line.h"
#include "station/timelapse_films.h"

#include <cstdio>
#include <unistd.h>

namespace vantelo {

namespace {

constexpr int kBarWidth = 40;

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

/// Redraws the bar on its line whenever it moves by a step, so that a terminal is not flooded.
class ProgressBar {
public:
  void show(int done, int total) {
    // Integer division rounds down: 30 of 100 pictures give 30 * 40 / 100 = 12 marks. A total of
    // zero shows a full bar instead of dividing by zero.
    const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
    if (filled == filled_) {
      return;
    }
    filled_ = filled;
    Print(stderr,
          QStringLiteral("\r[%1%2] %3/%4 pictures")
              .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char(' ')))
              .arg(done)
              .arg(total));
  }
  void end() const {
    if (filled_ >= 0) {
      Print(stderr, QStringLiteral("\n"));
    }
  }

private:
  // -1 is no possible mark count, so the first `show` draws even an empty bar, and `end` can tell
  // whether a line was begun.
  int filled_ = -1;
};

} // namespace

int MakeFilmOfDay(const CommandLine& command) {
  Settings settings;
  LoadSettings(settings, IniSettingsStore(command.configFile));
  if (settings.ArchiveDirectory.isEmpty()) {
    Print(stderr, QStringLiteral("vantelo: no film: %1 names no ArchiveDirectory in [Picture]\n")
                      .arg(command.configFile));
    return 1;
  }
  const FilmSettings film = FilmSettingsOf(settings);
  // A size that cannot be read is a warning here, not a failure: the options keep their default
  // size and the film is still made.
  if (!film.problem.isEmpty()) {
    Print(stderr, QStringLiteral("vantelo: %1\n").arg(film.problem));
  }
  ProgressBar bar;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const FilmResult result = MakeDayFilm(settings.ArchiveDirectory, command.timelapseDay,
                                        film.options, [&](int done, int total) {
                                          if (terminal) {
                                            bar.show(done, total);
                                          }
                                          return true;
                                        });
  // Fills the bar after a success, counting skipped pictures as done: 95 frames and 5 skipped give
  // 100/100. After a failure the bar stays where it stopped.
  if (terminal && result.error.isEmpty()) {
    bar.show(result.frames + static_cast<int>(result.skipped.size()),
             result.frames + static_cast<int>(result.skipped.size()));
  }
  bar.end();
  for (const QString& line : result.skipped) {
    Print(stderr, QStringLiteral("vantelo: skipped %1\n").arg(line));
  }
  if (!result.error.isEmpty()) {
    Print(stderr, QStringLiteral("vantelo: no film of %1: %2\n")
                      .arg(command.timelapseDay.toString(Qt::ISODate), result.error));
    return 1;
  }
  Print(stdout, FilmSummary(result) + QLatin1Char('\n'));
  return 0;
}

} // namespace vantelo
