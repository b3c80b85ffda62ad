// Films in the archive's retention: a day's film counts for the size limit and goes with its
// day, after the day's pictures; names that only look like films, and the archive itself, stay.
#include "picture/archive_retention.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantelo;

namespace {

// Stands in for the current day in PruneArchive, so the ages of the dated names below do not
// depend on when the tests run.
const QDate kToday(2026, 12, 18);
constexpr int kPictureBytes = 1000;
constexpr int kFilmBytes = 5000;

/// Two days of the archive with their films, today's picture, and entries that are not films.
const QStringList kArchive = {
    QStringLiteral("2026-12-10/070000.jpg"), QStringLiteral("2026-12-10.mp4"),
    QStringLiteral("2026-12-16/080000.jpg"), QStringLiteral("2026-12-16.mp4"),
    QStringLiteral("2026-12-18/090000.jpg"),
};
// The dated entries are 8 and 17 days old on kToday, past the three days of the age case, so they
// may stay only because they are not taken for films.
const QStringList kNotFilms = {
    QStringLiteral(".2026-12-10.mp4.4242.part"), // a film being written
    QStringLiteral("2026-12-01.mp4/keep"),       // a directory with a film's name
    QStringLiteral("2026-12-01.MP4"),
    QStringLiteral("holiday.mp4"),
};

// Creates the missing parent directories too, which is how the archive and its days come to exist;
// a failed mkpath shows up as a failed open.
bool WriteFile(const QString& path, qsizetype bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'f')) == bytes;
}

// Keeps the order of `names`, so the result can be compared directly with a slice of the list that
// was written.
QStringList Left(const QString& archive, const QStringList& names) {
  QStringList left;
  for (const QString& name : names) {
    if (QFileInfo::exists(archive + QLatin1Char('/') + name)) {
      left << name;
    }
  }
  return left;
}

} // namespace

// Lets QTest carry the limits as a column of the data table; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(RetentionLimits)

class TimelapseRetentionTest : public QObject {
  Q_OBJECT

private slots:
  void filmsGoWithTheirDay_data() {
    QTest::addColumn<RetentionLimits>("limits");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<qint64>("keptBytes");
    // On the 18th the 10th is 8 days old and goes, while the 16th is 2 days old and stays. The
    // 7,000 bytes left show that a size limit of 0 is not applied.
    QTest::newRow("by age") << RetentionLimits{3, 0} << kArchive.mid(2)
                            << qint64{2 * kPictureBytes + kFilmBytes};
    // 13,000 bytes in all: the oldest picture and then its film go to fit 9,000.
    QTest::newRow("by size, the film after its pictures")
        << RetentionLimits{0, 9000} << kArchive.mid(2) << qint64{2 * kPictureBytes + kFilmBytes};
    // Removing the oldest picture leaves 12,000 bytes, which fits 12,500, so its film stays
    // without it. Were films not counted, the total would be 3,000 and nothing would go.
    QTest::newRow("by size, the film counts") << RetentionLimits{0, 12500} << kArchive.mid(1)
                                              << qint64{2 * kPictureBytes + 2 * kFilmBytes};
  }
  void filmsGoWithTheirDay() {
    QFETCH(RetentionLimits, limits);
    QFETCH(QStringList, kept);
    QFETCH(qint64, keptBytes);
    QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("archive"));
    for (const QString& name : kArchive) {
      QVERIFY(WriteFile(archive + QLatin1Char('/') + name,
                        name.endsWith(QStringLiteral(".mp4")) ? kFilmBytes : kPictureBytes));
    }
    for (const QString& name : kNotFilms) {
      QVERIFY(WriteFile(archive + QLatin1Char('/') + name, 10));
    }
    const RetentionResult result = PruneArchive(archive, limits, kToday);
    QVERIFY(result.failures.isEmpty());
    QCOMPARE(Left(archive, kArchive), kept);
    // Exact, so the ten-byte entries that are not films must not be counted either.
    QCOMPARE(result.keptBytes, keptBytes);
    QCOMPARE(Left(archive, kNotFilms), kNotFilms);
  }

  void filmBesideALinkedDayLeavesWhatTheLinkReaches() {
    QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("archive"));
    const QString outside = root.filePath(QStringLiteral("outside/070000.jpg"));
    QVERIFY(WriteFile(outside, kPictureBytes));
    QVERIFY(WriteFile(archive + QStringLiteral("/2026-12-05.mp4"), kFilmBytes));
    // The day's directory is a link out of the archive, and at 13 days it is past the limit of
    // one.
    QVERIFY(QFile::link(QFileInfo(outside).path(), archive + QStringLiteral("/2026-12-05")));
    const RetentionResult result = PruneArchive(archive, RetentionLimits{1, 0}, kToday);
    // Only the film is counted; a 2 would mean that the picture behind the link was taken as well.
    QCOMPARE(result.removedPictures, 1);
    QVERIFY(!QFile::exists(archive + QStringLiteral("/2026-12-05.mp4")));
    QVERIFY(QFile::exists(outside));
  }

  void archiveOfOnlyAnOldFilmStays() {
    QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("archive"));
    QVERIFY(WriteFile(archive + QStringLiteral("/2026-12-10.mp4"), kFilmBytes));
    const RetentionResult result = PruneArchive(archive, RetentionLimits{1, 0}, kToday);
    QCOMPARE(result.removedPictures, 1);
    // The film was the archive's only entry, so pruning empties the directory but must not remove
    // it.
    QVERIFY(QFileInfo(archive).isDir());
  }
};

QTEST_GUILESS_MAIN(TimelapseRetentionTest)
#include "test_timelapse_retention.moc"
