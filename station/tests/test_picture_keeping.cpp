// Pictures people keep, through the grab and the cycle on a virtual camera: the caption on the
// written JPEG (and on the switch box's files), no trace of it without a caption, the archive's
// dated links under the station's clock, a failing archive that stops neither picture nor cycle,
// and the retention pass after a capture.
#include "station/capture_cycle.h"
#include "station/grab_and_save.h"

#include "camera_station.h"
#include "ostrel32.h"
#include "picture/tests/small_disk.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Width and height must match the driver string in PictureStation, since rows and byte counts
// below are worked out from them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// Hour, minute and second have one digit each, so the archive's names show the padding with zeros:
// 070509 in the folder 2026-12-18.
const QDateTime kTakenAt(QDate(2026, 12, 18), QTime(7, 5, 9));

/// A 160 x 120 camera station whose clock stands at kTakenAt.
struct PictureStation : CameraStation {
  PictureStation() : CameraStation("virtual:rgb24-160x120") {
    ctx->now = [] { return kTakenAt; };
  }
};

struct RowLook {
  double brightness = 0; ///< mean of all bytes
  int light = 0;         ///< pixels near white
};

// Reads one pixel row. Each pixel adds the mean of its three channels divided by the width, so
// brightness ends between 0 and 255. A pixel counts as light only if all three channels exceed
// 200, which leaves room for JPEG losses and keeps out strong single colours.
RowLook Look(const Decoded& jpeg, int y) {
  RowLook look;
  for (int x = 0; x < jpeg.width; ++x) {
    const uint8_t* p = jpeg.at(x, y);
    look.brightness += (p[0] + p[1] + p[2]) / 3.0 / jpeg.width;
    look.light += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
  }
  return look;
}

/// Near-white pixels in rows `from` to `to` (exclusive).
int LightPixels(const Decoded& jpeg, int from, int to) {
  int light = 0;
  for (int y = from; y < to; ++y) {
    light += Look(jpeg, y).light;
  }
  return light;
}

// Equal inodes on one file system mean one file under two names. A failed stat gives 0, so two
// missing files would look equal; check that the files exist before comparing.
ino_t InodeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Each step gets an empty body, so a tick runs the capture without dialling or using FTP.
TransportSteps NoTransport() {
  TransportSteps steps;
  steps.LinkCheck = [](StationContext&) {};
  steps.DialUpStep = [](StationContext&) {};
  steps.FtpLogonStep = [](StationContext&) {};
  steps.FtpTransferStep = [](StationContext&) {};
  return steps;
}

} // namespace

// The tests reach the picture code in two ways: GrabAndSave directly for what is written, and
// TmrMainTick after ToggleCapture for what the cycle does around it. They judge the files on disk,
// by decoded pixels, bytes or inodes.
class PictureKeepingTest : public QObject {
  Q_OBJECT

private slots:
  void captionLiesWhereThePositionSays_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("switchBox");
    QTest::newRow("top") << QStringLiteral("top") << false;
    QTest::newRow("bottom") << QStringLiteral("bottom") << false;
    QTest::newRow("switch box, top") << QStringLiteral("top") << true;
  }
  void captionLiesWhereThePositionSays() {
    QFETCH(QString, position);
    QFETCH(bool, switchBox);
    PictureStation station;
    station.settings.Caption = QStringLiteral("%H:%M:%S Garden");
    station.settings.CaptionPosition = position;
    station.settings.CaptionSize = 16;
    station.settings.AVESWT = switchBox;
    // Only the first camera is ticked, so the switch box writes a single file, VTIMG1.JPG.
    station.settings.Camera = {1, 0, 0, 0, 0, 0, 0, 0};
    station.settings.Cycle = 1;
    GrabAndSave(*station.ctx, true);
    const Decoded jpeg = DecodeJpeg(switchBox ? station.dir.filePath(QStringLiteral("VTIMG1.JPG"))
                                              : station.imagePath());
    QCOMPARE(jpeg.width, kWidth);

    const bool top = position == QStringLiteral("top");
    const int bandFrom = top ? 0 : kHeight - 20;
    const int otherFrom = top ? kHeight - 20 : 0;
    // The rows at the band's edges are left out: 3 to 16 are searched at the top, 103 to 116 at
    // the bottom. Light pixels there stand for text; what it says is not checked.
    QVERIFY2(LightPixels(jpeg, bandFrom + 3, bandFrom + 17) > 40, "no text on the band");
    if (top) {
      // The pattern's white bar under the band is dimmed, the same bars below it are not.
      QVERIFY(Look(jpeg, 2).brightness < 0.6 * Look(jpeg, 40).brightness);
      // The pattern has no near-white pixels in the bottom 20 rows, so any found there would be
      // text in the wrong place.
      QCOMPARE(LightPixels(jpeg, otherFrom, kHeight), 0);
    } else {
      // With the caption at the bottom, the white bar in the top left corner must keep its full
      // brightness.
      const uint8_t* topLeft = jpeg.at(2, 2);
      QVERIFY2(topLeft[0] > 200 && topLeft[1] > 200 && topLeft[2] > 200, "top left dimmed");
    }
  }

  void withoutCaptionTheFrameIsWrittenAsItCame() {
    PictureStation station;
    // Position and size are set but the caption is not: they alone must not cause a band to be
    // drawn.
    station.settings.CaptionPosition = QStringLiteral("top");
    station.settings.CaptionSize = 20;
    GrabAndSave(*station.ctx, true);

    std::vector<uint8_t> frame(kPictureBufferBytes);
    // The camera is asked for its picture again, which should come to 160 * 120 * 3 = 57600 bytes.
    // The comparison relies on the virtual camera giving the same picture each time.
    QCOMPARE(MIPTVGetImage(frame.data(), kPictureBufferBytes), kWidth * kHeight * 3);
    const QString reference = station.dir.filePath(QStringLiteral("reference.jpg"));
    QCOMPARE(CompressImageToJPEG(frame.data(), kWidth, kHeight, station.settings.CaptureQuality,
                                 QFile::encodeName(reference).constData()),
             OSTREL32_OK);
    QFile written(station.imagePath());
    QFile expected(reference);
    QVERIFY(written.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
    // Bytes are compared, not pixels: the same frame and quality through the same encoder give the
    // same file, so the slightest drawing would show.
    QCOMPARE(written.readAll(), expected.readAll());
  }

  void archiveLinksEachPictureUnderTheClocksName() {
    PictureStation station;
    station.settings.ArchiveDirectory = station.dir.filePath(QStringLiteral("archive"));
    GrabAndSave(*station.ctx, true);
    // The clock stands still, so the second picture meets a name already taken and gets -1 added.
    GrabAndSave(*station.ctx, true);
    const QString day = station.settings.ArchiveDirectory + QStringLiteral("/2026-12-18/");
    // The name with -1 comes first because a hyphen sorts before a dot.
    QCOMPARE(QDir(day).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("070509-1.jpg"), QStringLiteral("070509.jpg")}));
    // The newest picture and its archive entry are one file, linked and not copied.
    QCOMPARE(InodeOf(day + QStringLiteral("070509-1.jpg")), InodeOf(station.imagePath()));
    // The first picture must survive the second capture. Writing into the existing file would
    // change it through the link, so each capture has to put a new file in place.
    QCOMPARE(DecodeJpeg(day + QStringLiteral("070509.jpg")).width, kWidth);
  }

  void failingArchiveIsToldOnceAndThePicturesGoOn_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
  }
  void failingArchiveIsToldOnceAndThePicturesGoOn() {
    QFETCH(bool, readOnly);
    SmallDisk disk(64);
    REQUIRE_SMALL_DISK(disk);
    QVERIFY(readOnly ? disk.makeReadOnly() : disk.fill());
    PictureStation station;
    // The archive's failure is told as a debug line, which the test reads back below.
    station.ctx->state.shown.debugMode = true;
    station.settings.ArchiveDirectory = disk.path() + QStringLiteral("/archive");
    station.settings.CaptureRate = 1;
    station.settings.SoundSetting = -1; // each capture plays the shutter
    station.ctx->state.VideoReady = true;
    ToggleCapture(*station.ctx);
    int captures = 0;
    for (int tick = 0; tick < 6; ++tick) {
      // The picture is removed before each tick, so a file found afterwards was written by that
      // tick.
      QFile::remove(station.imagePath());
      // A rise in the number of plays is the sign that this tick captured.
      const qsizetype plays = station.sound.log.count(QStringLiteral("Play"));
      TmrMainTick(*station.ctx, NoTransport());
      if (station.sound.log.count(QStringLiteral("Play")) > plays) {
        ++captures;
        QCOMPARE(DecodeJpeg(station.imagePath()).width, kWidth);
      }
    }
    QCOMPARE(captures, 6); // every second, as CaptureRate 1 says
    QVERIFY(!station.ctx->state.cycle.paused());
    // Six captures fail to archive, but the failure is reported once and not with each picture.
    QCOMPARE(station.view.debugLines.filter(QStringLiteral("Archive: ")).size(), 1);
  }

  void retentionRunsAfterACapture() {
    PictureStation station;
    const QString archive = station.dir.filePath(QStringLiteral("archive"));
    station.settings.ArchiveDirectory = archive;
    // Seven days before the station's 18 December is the 11th, so the folder of 1 December, 17
    // days old, is due for removal.
    station.settings.ArchiveKeepDays = 7;
    const QString old = archive + QStringLiteral("/2026-12-01/070000.jpg");
    QVERIFY(QDir().mkpath(QFileInfo(old).path()));
    QFile oldPicture(old);
    QVERIFY(oldPicture.open(QIODevice::WriteOnly));
    oldPicture.close();
    station.ctx->state.VideoReady = true;
    ToggleCapture(*station.ctx);
    TmrMainTick(*station.ctx, NoTransport());
    // The retention pass runs beside the tick, so it must be waited for or the old picture might
    // still be there when checked.
    station.ctx->pictures.retention.wait();
    QVERIFY(!QFile::exists(old));
    // The picture just taken lies within the seven days and must stay.
    QVERIFY(QFile::exists(archive + QStringLiteral("/2026-12-18/070509.jpg")));
  }
};

QTEST_MAIN(PictureKeepingTest)
#include "test_picture_keeping.moc"
