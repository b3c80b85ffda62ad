// GrabAndSave on the real library's virtual cameras: every format the station converts ends in
// an upright JPEG of the right size; formats too large, frames not new and files not writable
// write nothing.
#include "station/grab_and_save.h"

#include "camera_station.h"
#include "korrin32.h"
#include "station/ftp_transport.h"
#include "station/startup.h"

#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

class GrabAndSaveTest : public QObject {
  Q_OBJECT

private slots:
  void everyConversionRuleWritesAnUprightJpeg_data() {
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<int>("forcedKind"); // -1: the kind start-up found
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("16-bit RGB 320x240") << QByteArray("virtual:rgb555-320x240") << -1 << 320 << 240;
    QTest::newRow("16-bit RGB 160x120") << QByteArray("virtual:rgb555-160x120") << -1 << 160 << 120;
    QTest::newRow("24-bit RGB 160x120") << QByteArray("virtual:rgb24-160x120") << -1 << 160 << 120;
    QTest::newRow("24-bit RGB 320x240") << QByteArray("virtual:rgb24-320x240") << -1 << 320 << 240;
    QTest::newRow("YVU9 160x120") << QByteArray("virtual:yvu9-160x120") << -1 << 160 << 120;
    QTest::newRow("YVU9 320x240") << QByteArray("virtual:yvu9-320x240") << -1 << 320 << 240;
    QTest::newRow("QuickCam 4-bit") << QByteArray("virtual:quickcam4") << -1 << 160 << 120;
    QTest::newRow("QuickCam 6-bit") << QByteArray("virtual:quickcam6") << -1 << 160 << 120;
    QTest::newRow("Color QuickCam") << QByteArray("virtual:colorquickcam16") << -1 << 160 << 120;
    QTest::newRow("8-bit grey") << QByteArray("virtual:grey8-160x120") << -1 << 160 << 120;
    QTest::newRow("96x72 centre cut to 80x60") << QByteArray("virtual:pal-96x72") << -1 << 80 << 60;
    QTest::newRow("38400 bytes of an ordinary camera as 16-bit RGB")
        << QByteArray("virtual:colorquickcam16") << 0 << 160 << 120;
  }
  void everyConversionRuleWritesAnUprightJpeg() {
    QFETCH(QByteArray, driver);
    QFETCH(int, forcedKind);
    QFETCH(int, width);
    QFETCH(int, height);
    CameraStation station(driver.constData());
    QVERIFY(station.started);
    QVERIFY(station.ctx->state.VideoReady);
    if (forcedKind >= 0) {
      station.ctx->state.CameraKind = forcedKind;
    }
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ImagePending);
    QVERIFY(!station.ctx->state.GrabBusy);
    const Decoded jpeg = DecodeJpeg(station.imagePath());
    QCOMPARE(jpeg.width, width);
    QCOMPARE(jpeg.height, height);
    // Upright: the white bar at the top left, the black band across the bottom.
    const uint8_t* topLeft = jpeg.at(2, 2);
    QVERIFY2(topLeft[0] > 200 && topLeft[1] > 200 && topLeft[2] > 200, "top left is not white");
    const uint8_t* bottom = jpeg.at(width / 2, height - 2);
    QVERIFY2(bottom[0] < 60 && bottom[1] < 60 && bottom[2] < 60, "bottom is not black");
  }

  void startUpFindsTheCameraKind_data() {
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<int>("kind");
    QTest::newRow("ordinary") << QByteArray("virtual:rgb24-160x120") << 0;
    QTest::newRow("QuickCam") << QByteArray("virtual:quickcam4") << 1000;
    QTest::newRow("Color QuickCam") << QByteArray("virtual:colorquickcam16") << 1001;
  }
  void startUpFindsTheCameraKind() {
    QFETCH(QByteArray, driver);
    CameraStation station(driver.constData());
    QTEST(station.ctx->state.CameraKind, "kind");
  }

  // A hand-edited quality the encoder's range does not hold must not stop the pictures.
  void storedQualityOutsideTheRangeStillWritesAPicture_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-5");
    QTest::newRow("above 100") << QStringLiteral("150");
    QTest::newRow("a word") << QStringLiteral("abc");
  }
  void storedQualityOutsideTheRangeStillWritesAPicture() {
    QFETCH(QString, stored);
    CameraStation station("virtual:rgb24-160x120", stored);
    QVERIFY(station.started);
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ImagePending);
    QCOMPARE(DecodeJpeg(station.imagePath()).width, 160);
  }

  void writeFalseConvertsWithoutWriting() {
    CameraStation station("virtual:rgb24-160x120");
    const int32_t before = station.ctx->state.LastFrameNumber;
    GrabAndSave(*station.ctx, false);
    QVERIFY(station.ctx->state.LastFrameNumber != before);
    QVERIFY(!station.ctx->state.ImagePending);
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void tooLargeFormatIsRefused() {
    CameraStation station("virtual:rgb24-640x480");
    GrabAndSave(*station.ctx, true);
    QCOMPARE(station.view.captions.last(), QStringLiteral("Error: Unknown Image Format!"));
    QVERIFY(station.ctx->state.StatusText != QStringLiteral("Error: Unknown Image Format!"));
    QVERIFY(!station.ctx->state.ImagePending);
    QVERIFY(!station.ctx->state.GrabBusy);
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void noNewFrameWritesNothing() {
    CameraStation station("virtual:rgb24-160x120");
    station.ctx->state.DebugMode = true;
    GrabAndSave(*station.ctx, false);
    // Without a driver the grab delivers nothing, so the counter stays where it was.
    MIPTVDriverDisconnect(station.ctx->state.CaptureWindowHandle);
    GrabAndSave(*station.ctx, true);
    QVERIFY(!station.ctx->state.ImagePending);
    QVERIFY(!QFile::exists(station.imagePath()));
    QCOMPARE(station.view.debugLines.last(),
             QStringLiteral("Image Frame #: %1").arg(station.ctx->state.LastFrameNumber));
    QVERIFY(station.view.debugLines.first().startsWith(
        QStringLiteral("Image Specs: H:120 W:160 B:24 C:0")));
  }

  void unmatchedFrameWritesNothing() {
    CameraStation station("virtual:quickcam4");
    station.ctx->state.CameraKind = 0; // 4-bit frames of 9600 bytes then match no rule
    GrabAndSave(*station.ctx, true);
    QVERIFY(!station.ctx->state.ImagePending);
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void unwritableFileIsReportedAndNotPending() {
    CameraStation station("virtual:rgb24-160x120");
    const QString path = station.dir.filePath(QStringLiteral("missing/tarnix.jpg"));
    station.settings.TargetDirectoryOfImage = path;
    GrabAndSave(*station.ctx, true);
    QVERIFY(!station.ctx->state.ImagePending);
    QVERIFY(station.ctx->state.StatusText.startsWith(QLatin1Char(' ')));
    QVERIFY(station.ctx->state.StatusText.contains(path));
  }

  // A long path is written, archived and uploaded whole, under the one name the settings give.
  void longPathIsWrittenAndUploadedWhole() {
    CameraStation station("virtual:rgb24-160x120");
    const QString directory = station.dir.filePath(
        QString(120, QLatin1Char('d')) + QLatin1Char('/') + QString(120, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + QLatin1Char('/') + QString(60, QLatin1Char('p')) + ".jpg";
    QVERIFY(QFile::encodeName(path).size() > 300);
    station.settings.TargetDirectoryOfImage = path;
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ImagePending);
    QVERIFY(QFile::exists(path));
    QVERIFY(QDir(directory).entryList(QDir::Files) == QStringList{QFileInfo(path).fileName()});

    station.settings.FTPStatus = true;
    station.ctx->state.FTPLink = FtpLink::Connected;
    station.ctx->state.Countdown = 0;
    FtpTransferStep(*station.ctx);
    QCOMPARE(station.ftp.actions, std::vector<FtpAction>{FtpAction::Upload});
    QCOMPARE(station.ftp.LocalFile, path);
  }

  void reentryIsRefused() {
    CameraStation station("virtual:rgb24-160x120");
    station.ctx->state.GrabBusy = true;
    GrabAndSave(*station.ctx, true);
    QVERIFY(!QFile::exists(station.imagePath()));
    QVERIFY(station.ctx->state.GrabBusy);
  }

  void switchBoxNamesTheFileAfterTheCameraAndMovesOn() {
    CameraStation station("virtual:rgb24-160x120");
    station.settings.AVESWT = true;
    station.settings.Camera = {0, 1, 0, 0, 1, 0, 0, 0};
    station.settings.CommPort = QStringLiteral("3");
    station.settings.Cycle = 7;
    station.ctx->state.CurrentCamera = 2;
    GrabAndSave(*station.ctx, true);
    QCOMPARE(station.ctx->state.CameraImagePath,
             station.dir.filePath(QStringLiteral("VTIMG2.JPG")));
    QCOMPARE(DecodeJpeg(station.dir.filePath(QStringLiteral("VTIMG2.JPG"))).width, 160);
    QCOMPARE(station.ctx->state.CurrentCamera, int16_t{5});
    QCOMPARE(station.serial.sent.size(), size_t{1});
    QCOMPARE(station.serial.sent[0].first, QStringLiteral("3"));
    QCOMPARE(station.serial.sent[0].second, QByteArray("\x1b"
                                                       "a0"));
    QCOMPARE(station.view.waits, std::vector<int>{7});
  }

  void switchBoxWithoutActiveCameraFallsBackToTheOrdinaryFile() {
    CameraStation station("virtual:rgb24-160x120");
    station.settings.AVESWT = true;
    station.ctx->state.CurrentCamera = 4;
    GrabAndSave(*station.ctx, true);
    QVERIFY(QFile::exists(station.dir.filePath(QStringLiteral("VTIMG4.JPG"))));
    QCOMPARE(station.ctx->state.CurrentCamera, int16_t{0});
    QVERIFY(station.serial.sent.empty());
    GrabAndSave(*station.ctx, true);
    QVERIFY(QFile::exists(station.imagePath()));
  }
};

QTEST_GUILESS_MAIN(GrabAndSaveTest)
#include "test_grab_and_save.moc"
