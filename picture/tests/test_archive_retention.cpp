// Retention of the dated archive: the day limit and the size limit, oldest first, over an
// archive that also holds files, directories and links it never wrote; a pass that cannot
// delete; and the schedule that runs passes in the background at most once a minute.
#include "picture/archive_retention.h"
#include "picture/retention_schedule.h"

#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QDate kToday(2026, 12, 18);
constexpr int kPictureBytes = 1000;

/// The archive's own pictures, oldest first.
const QStringList kPictures = {
    QStringLiteral("2026-12-10/070000.jpg"), QStringLiteral("2026-12-11/100000.jpg"),
    QStringLiteral("2026-12-16/080000.jpg"), QStringLiteral("2026-12-16/080000-1.jpg"),
    QStringLiteral("2026-12-18/090000.jpg"), QStringLiteral("2026-12-18/090000-motion.jpg"),
};

/// Files in the archive that it did not write, though some look close.
const QStringList kForeign = {
    QStringLiteral("readme.txt"),
    QStringLiteral("2026-12-10/notes.txt"),
    QStringLiteral("2026-13-45/070000.jpg"),
    QStringLiteral("keep/070000.jpg"),
    QStringLiteral("2026-12-16/080000.jpeg"),
    QStringLiteral("2026-12-16/backup/070000.jpg"),
    QStringLiteral("2026-12-16/07000.jpg"),
    QStringLiteral("2026-12-16/080000-motionx.jpg"),
};

bool WriteFile(const QString& path, qsizetype bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'j')) == bytes;
}

/// An archive of kPictures and kForeign, with two links out of it: a day directory and a
/// picture name that point outside, where their targets must survive every pass.
struct Archive {
  explicit Archive(const QString& root)
      : path(root + QStringLiteral("/archive")), outside(root + QStringLiteral("/outside")) {
    for (const QString& name : kPictures) {
      QVERIFY(WriteFile(path + QLatin1Char('/') + name, kPictureBytes));
    }
    for (const QString& name : kForeign) {
      QVERIFY(WriteFile(path + QLatin1Char('/') + name, 10));
    }
    QVERIFY(WriteFile(outside + QStringLiteral("/070000.jpg"), kPictureBytes));
    QVERIFY(QFile::link(outside, path + QStringLiteral("/2026-12-01")));
    QVERIFY(QFile::link(outside + QStringLiteral("/070000.jpg"),
                        path + QStringLiteral("/2026-12-16/060000.jpg")));
  }

  QStringList remainingPictures() const {
    QStringList left;
    for (const QString& name : kPictures) {
      if (QFile::exists(path + QLatin1Char('/') + name)) {
        left << name;
      }
    }
    return left;
  }

  void verifyForeignUntouched() const {
    for (const QString& name : kForeign) {
      QVERIFY2(QFile::exists(path + QLatin1Char('/') + name), qPrintable(name));
    }
    QVERIFY(QFile::exists(outside + QStringLiteral("/070000.jpg")));
    QVERIFY(QFileInfo(path + QStringLiteral("/2026-12-01")).isSymLink());
    QVERIFY(QFileInfo(path + QStringLiteral("/2026-12-16/060000.jpg")).isSymLink());
  }

  QString path;
  QString outside;
};

} // namespace

class ArchiveRetentionTest : public QObject {
  Q_OBJECT

private slots:
  void limitsRemoveTheOldestArchivePicturesOnly_data() {
    QTest::addColumn<int>("keepDays");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("no limits") << 0 << qint64{0} << kPictures;
    QTest::newRow("within both limits") << 9 << qint64{6000} << kPictures;
    QTest::newRow("three days, today included") << 3 << qint64{0} << kPictures.mid(2);
    QTest::newRow("today only") << 1 << qint64{0} << kPictures.mid(4);
    QTest::newRow("2500 bytes") << 0 << qint64{2500} << kPictures.mid(4);
    QTest::newRow("three days and 1500 bytes") << 3 << qint64{1500} << kPictures.mid(5);
    QTest::newRow("less than one picture") << 0 << qint64{500} << QStringList();
  }
  void limitsRemoveTheOldestArchivePicturesOnly() {
    QFETCH(int, keepDays);
    QFETCH(qint64, maxBytes);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    Archive archive(dir.path());
    const RetentionResult result = PruneArchive(archive.path, {keepDays, maxBytes}, kToday);
    QCOMPARE(archive.remainingPictures(), left);
    QCOMPARE(result.removedPictures, kPictures.size() - left.size());
    QCOMPARE(result.keptBytes, left.size() * kPictureBytes);
    QVERIFY(result.failures.isEmpty());
    archive.verifyForeignUntouched();
  }

  void emptiedDaysGoButTodayAndDaysWithOtherFilesStay() {
    QTemporaryDir dir;
    Archive archive(dir.path());
    PruneArchive(archive.path, {0, 1}, kToday);
    QVERIFY(!QFileInfo::exists(archive.path + QStringLiteral("/2026-12-11")));
    QVERIFY(QFileInfo(archive.path + QStringLiteral("/2026-12-10")).isDir());
    QVERIFY(QFileInfo(archive.path + QStringLiteral("/2026-12-18")).isDir());
  }

  void picturesThatCannotBeRemovedAreNamedAndThePassGoesOn() {
    SmallDisk disk(256);
    REQUIRE_SMALL_DISK(disk);
    Archive archive(disk.path());
    // More old pictures than a result names: the rest are counted.
    for (int second = 1; second <= 8; ++second) {
      QVERIFY(WriteFile(
          archive.path +
              QStringLiteral("/2026-12-10/0700%1.jpg").arg(second, 2, 10, QLatin1Char('0')),
          kPictureBytes));
    }
    QVERIFY(disk.makeReadOnly());
    const RetentionResult result = PruneArchive(archive.path, {1, 0}, kToday);
    QCOMPARE(result.failedPictures, 12);
    QCOMPARE(result.failures.size(), 10);
    QVERIFY(result.failures.first().contains(kPictures.first()));
    QCOMPARE(result.removedPictures, 0);
    QCOMPARE(archive.remainingPictures(), kPictures);
  }

  void scheduleRunsInTheBackgroundAtMostOnceAMinute() {
    QTemporaryDir dir;
    Archive archive(dir.path());
    RetentionSchedule schedule;
    const QDateTime start(kToday, QTime(12, 0, 0));
    const RetentionLimits limits{3, 0};

    QVERIFY(!schedule.request(archive.path, limits, start));
    schedule.wait();
    QCOMPARE(archive.remainingPictures(), kPictures.mid(2));

    // A new old picture waits for the next minute; the pass that ran is handed back meanwhile.
    const QString late = archive.path + QStringLiteral("/2026-12-12/110000.jpg");
    QVERIFY(WriteFile(late, kPictureBytes));
    const auto finished = schedule.request(archive.path, limits, start.addSecs(30));
    QVERIFY(finished);
    QCOMPARE(finished->removedPictures, 2);
    QVERIFY(!schedule.request(archive.path, limits, start.addSecs(59)));
    schedule.wait();
    QVERIFY(QFile::exists(late));

    QVERIFY(!schedule.request(archive.path, limits, start.addSecs(60)));
    schedule.wait();
    QVERIFY(!QFile::exists(late));

    // A clock set back does not hold the archive's passes off.
    QVERIFY(WriteFile(late, kPictureBytes));
    QVERIFY(schedule.request(archive.path, limits, start.addSecs(-3600)));
    schedule.wait();
    QVERIFY(!QFile::exists(late));
  }
};

QTEST_GUILESS_MAIN(ArchiveRetentionTest)
#include "test_archive_retention.moc"
