// The archive's copy of each picture: dated names, a hard link on the same file system and an
// atomic copy on another, and failures (a full or read-only disk, a day entry that is a link)
// that leave nothing behind.
#include "picture/archive_copy.h"

#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Single-digit hour, minute and second make the zero padding visible: "070509".
const QDateTime kTakenAt(QDate(2026, 12, 18), QTime(7, 5, 9));

// A failed check returns from this helper only; the calling test runs on, though it is marked as
// failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ContentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 0 stands for a failed stat(), so the tests check the copy's error before they compare inodes.
ino_t InodeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Hidden and system entries are listed too, so a leftover temporary file or a dangling link would
// show.
QStringList EntriesOf(const QString& directory) {
  return QDir(directory).entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each test works in a QTemporaryDir of its own; the two that need a second file system add a
// SmallDisk and are skipped where it cannot be mounted.
class ArchiveCopyTest : public QObject {
  Q_OBJECT

private slots:
  void sameFileSystemLinksUnderDatedNames() {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tarnix.jpg"));
    const QString archive = dir.filePath(QStringLiteral("archive"));
    WriteFile(picture, "first");

    QStringList written;
    // Same picture, same second, three times: the first link takes the bare name, then EEXIST
    // moves the number on to 1 and to 2.
    for (int i = 0; i < 3; ++i) {
      const ArchivedPicture copy = ArchivePicture(picture, archive, kTakenAt);
      QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
      written << copy.path;
      // An equal inode shows that a link was made; a copy would have one of its own.
      QCOMPARE(InodeOf(copy.path), InodeOf(picture));
    }
    const QString day = archive + QStringLiteral("/2026-12-18/");
    QCOMPARE(written,
             QStringList({day + QStringLiteral("070509.jpg"), day + QStringLiteral("070509-1.jpg"),
                          day + QStringLiteral("070509-2.jpg")}));

    // The encoder puts the next picture in place by a rename: the archived one stays as it was.
    const QString next = dir.filePath(QStringLiteral("next.jpg"));
    WriteFile(next, "second");
    // remove() drops one name of the file, and its contents live on through the archive's links.
    // It has to come first because QFile::rename() does not replace an existing file.
    QVERIFY(QFile::remove(picture) && QFile::rename(next, picture));
    QCOMPARE(ContentsOf(written.first()), QByteArray("first"));
  }

  void otherFileSystemGetsACopyAndNoTemporaryFile() {
    // The tmpfs is a file system of its own, so link() cannot reach it from the temporary
    // directory and ArchivePicture() falls back to CopyAtomically().
    SmallDisk disk(256);
    REQUIRE_SMALL_DISK(disk);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tarnix.jpg"));
    const QByteArray bytes(20000, 'j');
    WriteFile(picture, bytes);

    const ArchivedPicture copy = ArchivePicture(picture, disk.path(), kTakenAt);
    QVERIFY2(copy.error.isEmpty(), qPrintable(copy.error));
    QCOMPARE(copy.path, disk.path() + QStringLiteral("/2026-12-18/070509.jpg"));
    QCOMPARE(ContentsOf(copy.path), bytes);
    QVERIFY(InodeOf(copy.path) != InodeOf(picture));
    // The listing includes hidden files, so a temporary file left by QSaveFile would fail this.
    QCOMPARE(EntriesOf(disk.path() + QStringLiteral("/2026-12-18")),
             QStringList{QStringLiteral("070509.jpg")});
  }

  void fullOrReadOnlyDiskFailsAndLeavesNothing_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
  }
  void fullOrReadOnlyDiskFailsAndLeavesNothing() {
    QFETCH(bool, readOnly);
    SmallDisk disk(64);
    REQUIRE_SMALL_DISK(disk);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tarnix.jpg"));
    // Small enough to stay in QSaveFile's write buffer, so on a full disk the error can surface as
    // late as flush(), which CopyAtomically() checks before commit().
    WriteFile(picture, QByteArray(1000, 'j'));
    // Made while the disk still takes writes, so that DayDirectory() finds it and the failure
    // falls on the picture itself.
    QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("2026-12-18")));
    QVERIFY(readOnly ? disk.makeReadOnly() : disk.fill());

    const ArchivedPicture copy = ArchivePicture(picture, disk.path(), kTakenAt);
    QVERIFY(copy.path.isEmpty());
    QVERIFY(!copy.error.isEmpty());
    QVERIFY(EntriesOf(disk.path() + QStringLiteral("/2026-12-18")).isEmpty());
    QCOMPARE(ContentsOf(picture).size(), 1000);
  }

  void dayEntryThatIsALinkIsNotWrittenThrough() {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tarnix.jpg"));
    WriteFile(picture, "picture");
    const QString archive = dir.filePath(QStringLiteral("archive"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(archive) && QDir().mkpath(elsewhere));
    // QFile::link() makes a symbolic link. mkdir() then reports EEXIST, and lstat() sees the link
    // instead of the directory behind it, so DayDirectory() refuses the day.
    QVERIFY(QFile::link(elsewhere, archive + QStringLiteral("/2026-12-18")));

    const ArchivedPicture copy = ArchivePicture(picture, archive, kTakenAt);
    QVERIFY(copy.path.isEmpty());
    QVERIFY(copy.error.contains(QStringLiteral("2026-12-18")));
    QVERIFY(EntriesOf(elsewhere).isEmpty());
  }
};

// A QCoreApplication is enough, as nothing here needs a font or a window.
QTEST_GUILESS_MAIN(ArchiveCopyTest)
#include "test_archive_copy.moc"
