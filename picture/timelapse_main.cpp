// Makes the time-lapse film of one day of an archive, as the station does after midnight:
//   vantelo_timelapse [--fps N] [--quality N] [--size WxH] ARCHIVE DAY
// ARCHIVE/DAY.mp4 is written from the pictures in ARCHIVE/DAY/. For scripts and benchmarks.
#include "picture/timelapse_film.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Tells an absent option, which gives the fallback, from one that is no whole number, which gives
// nothing: "--fps abc" ends in the usage message instead of a film at 25. The range is left to
// MakeFilm.
std::optional<int> NumberOption(const QCommandLineParser& parser, const QString& name,
                                int fallback) {
  if (!parser.isSet(name)) {
    return fallback;
  }
  bool ok = false;
  const int value = parser.value(name).toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  QCommandLineParser parser;
  parser.addOptions({
      {QStringLiteral("fps"), QStringLiteral("Frames a second (25)."), QStringLiteral("N")},
      {QStringLiteral("quality"), QStringLiteral("Constant rate factor, 0..51 (23)."),
       QStringLiteral("N")},
      {QStringLiteral("size"), QStringLiteral("Film size (the pictures')."), QStringLiteral("WxH")},
  });
  parser.addPositionalArgument(QStringLiteral("ARCHIVE"), QStringLiteral("The archive."));
  parser.addPositionalArgument(QStringLiteral("DAY"), QStringLiteral("The day, YYYY-MM-DD."));
  // Ends the program itself on an unknown option or a request for help, and has to run before
  // values are read.
  parser.process(app);

  const vantelo::FilmOptions defaults;
  const QStringList args = parser.positionalArguments();
  // A wrong number of arguments becomes an invalid date, so one check below covers both and
  // args[0] is read only when it exists.
  const QDate day = args.size() == 2 ? QDate::fromString(args[1], Qt::ISODate) : QDate();
  const auto fps = NumberOption(parser, QStringLiteral("fps"), defaults.fps);
  const auto quality = NumberOption(parser, QStringLiteral("quality"), defaults.quality);
  // Without --size the value is an empty text, which parses as the pictures' own size.
  const auto size = vantelo::ParseFilmSize(parser.value(QStringLiteral("size")));
  if (!day.isValid() || !fps || !quality || !size) {
    err << "usage: vantelo_timelapse [--fps N] [--quality N] [--size WxH] ARCHIVE YYYY-MM-DD\n";
    return 2;
  }

  const vantelo::FilmResult film =
      vantelo::MakeDayFilm(args[0], day, vantelo::FilmOptions{*fps, *quality, *size});
  // Printed before the error is looked at, because these lines can explain why no film was made.
  for (const QString& line : film.skipped) {
    err << "skipped " << line << '\n';
  }
  if (!film.error.isEmpty()) {
    err << "no film: " << film.error << '\n';
    return 1;
  }
  err << vantelo::FilmSummary(film) << '\n';
  return 0;
}
