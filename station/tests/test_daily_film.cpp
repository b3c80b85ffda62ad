// The daily film: after midnight the station makes the film of the day before in the background
// and tells the debug window; a day without pictures, a day that has its film, a day already
// tried, and a station without TimelapseDaily start nothing.
#include "picture/archive_layout.h"
#include "picture/timelapse_film_name.h"
#include "station/timelapse_films.h"

#include "ostrel32.h"
#include "station_fakes.h"

#include <QDir>
#include <QtTest>

#include <vector>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QDate kYesterday(2026, 12, 17);
const QDateTime kAfterMidnight(kYesterday.addDays(1), QTime(0, 0, 30));

/// A station with TimelapseDaily on an archive whose yesterday has `pictures` pictures.
struct FilmingStation : TestStation {
  explicit FilmingStation(int pictures) {
    settings.ArchiveDirectory = archive.path();
    settings.TimelapseDaily = true;
    ctx->now = [] { return kAfterMidnight; };
    ctx->state.shown.debugMode = true;
    const QString day = archive.path() + QLatin1Char('/') + ArchiveDayName(kYesterday);
    QDir().mkpath(day);
    std::vector<unsigned char> bgr(size_t{64} * 48 * 3);
    for (int index = 0; index < pictures; ++index) {
      std::fill(bgr.begin(), bgr.end(), static_cast<unsigned char>(index * 8));
      const QString path = day + QLatin1Char('/') + ArchivePictureName(QTime(12, 0, index), 0);
      QCOMPARE(CompressImageToJPEG(bgr.data(), 64, 48, 80, QFile::encodeName(path).constData()),
               OSTREL32_OK);
    }
  }
  QString film() const { return archive.path() + QLatin1Char('/') + TimelapseFilmName(kYesterday); }
  /// Runs the step, waits for the film it started, and runs it again to hear of the film.
  void makeAndHearOfTheFilm() {
    MakeDailyFilm(*ctx);
    ctx->pictures.films.maker.wait();
    MakeDailyFilm(*ctx);
  }
  QStringList filmLines() const { return view.debugLines.filter(QStringLiteral("Time-lapse")); }

  QTemporaryDir archive;
};

} // namespace

class DailyFilmTest : public QObject {
  Q_OBJECT

private slots:
  void yesterdaysFilmIsMadeOnceAndTold() {
    FilmingStation station(30);
    station.makeAndHearOfTheFilm();
    QVERIFY(QFileInfo(station.film()).size() > 0);
    QCOMPARE(station.filmLines().size(), 1);
    QVERIFY2(station.filmLines()[0].startsWith(
                 QStringLiteral(
                     "Time-lapse: %1: 30 frames of 64 x 48, 1.2 s at 25 fps, 0 pictures skipped")
                     .arg(station.film())),
             qPrintable(station.filmLines()[0]));
    QFile::remove(station.film());
    station.makeAndHearOfTheFilm(); // tried in this run already
    QVERIFY(!QFileInfo::exists(station.film()));
  }

  void settingsShapeTheFilm() {
    FilmingStation station(10);
    station.settings.TimelapseFps = 10;
    station.settings.TimelapseSize = QStringLiteral("32x24");
    station.makeAndHearOfTheFilm();
    QVERIFY2(station.filmLines().value(0).contains(
                 QStringLiteral(": 10 frames of 32 x 24, 1.0 s at 10 fps")),
             qPrintable(station.filmLines().join('\n')));
  }

  void aFailedFilmIsToldWithItsReason() {
    FilmingStation station(3);
    station.settings.TimelapseQuality = 99;
    station.makeAndHearOfTheFilm();
    QCOMPARE(station.filmLines(),
             QStringList({QStringLiteral(
                 "Time-lapse: no film of 2026-12-17: the quality must be 0 to 51, not 99")}));
    QVERIFY(!QFileInfo::exists(station.film()));
  }

  void nothingStarts_data() {
    QTest::addColumn<int>("pictures");
    QTest::addColumn<bool>("daily");
    QTest::addColumn<bool>("filmThere");
    QTest::newRow("TimelapseDaily off") << 3 << false << false;
    QTest::newRow("no pictures yesterday") << 0 << true << false;
    QTest::newRow("the film is there") << 3 << true << true;
  }
  void nothingStarts() {
    QFETCH(int, pictures);
    QFETCH(bool, daily);
    QFETCH(bool, filmThere);
    FilmingStation station(pictures);
    station.settings.TimelapseDaily = daily;
    if (pictures == 0) {
      QDir(station.archive.path()).removeRecursively();
    }
    if (filmThere) {
      QFile film(station.film());
      QVERIFY(film.open(QIODevice::WriteOnly));
      film.write("made by hand");
    }
    station.makeAndHearOfTheFilm();
    QVERIFY(station.filmLines().isEmpty());
    QCOMPARE(QFileInfo(station.film()).size(), filmThere ? 12 : 0);
  }
};

QTEST_GUILESS_MAIN(DailyFilmTest)
#include "test_daily_film.moc"
