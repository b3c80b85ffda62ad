// GrabAndSave on the real library's virtual cameras: every format the station converts ends in
// an upright JPEG of the right size, MJPEG frames without a caption as the camera's own; formats
// too large, frames not new and files not writable write nothing. Captions need the GUI
// application for their fonts.
#include "station/grab_and_save.h"

#include "camera_station.h"
#include "korrin32.h"
#include "station/ftp_transport.h"
#include "station/startup.h"

#include <QtTest>

#include <algorithm>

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
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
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
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    QCOMPARE(DecodeJpeg(station.imagePath()).width, 160);
  }

  void writeFalseConvertsWithoutWriting() {
    CameraStation station("virtual:rgb24-160x120");
    const int32_t before = station.ctx->state.LastFrameNumber;
    GrabAndSave(*station.ctx, false);
    QVERIFY(station.ctx->state.LastFrameNumber != before);
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void classicSizeRefusesLargerFormatsWithItsBuffers() {
    CameraStation station("virtual:rgb24-640x480", {}, {{"Camera/Size", "320x240"}});
    GrabAndSave(*station.ctx, true);
    QCOMPARE(station.ctx->state.PictureBuffer.size(), size_t{230400});
    QCOMPARE(station.ctx->state.ImageBufferBytes, size_t{230400});
    QCOMPARE(station.view.captions.last(), QStringLiteral("Error: Unknown Image Format!"));
    QVERIFY(station.ctx->state.shown.statusText.english() !=
            QStringLiteral("Error: Unknown Image Format!"));
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
    QVERIFY(!station.ctx->state.GrabBusy);
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  // Every size and format the station takes from a camera of today, on its defaults: a picture
  // of the camera's size whose colour bars are the pattern's, from buffers of that size. With a
  // caption an MJPEG frame is decoded, captioned and encoded again.
  void cameraSizesWriteTheirOwnPicture_data() {
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("24-bit 640x480")
        << QByteArray("virtual:rgb24-640x480") << QString() << 640 << 480;
    QTest::newRow("YUYV 1280x720")
        << QByteArray("virtual:yuyv-1280x720") << QString() << 1280 << 720;
    QTest::newRow("YUYV 1920x1080")
        << QByteArray("virtual:yuyv-1920x1080") << QString() << 1920 << 1080;
    QTest::newRow("NV12 1920x1080")
        << QByteArray("virtual:nv12-1920x1080") << QString() << 1920 << 1080;
    QTest::newRow("MJPEG 1280x720 passed through")
        << QByteArray("virtual:mjpeg-1280x720") << QString() << 1280 << 720;
    QTest::newRow("MJPEG 1920x1080 decoded for a caption")
        << QByteArray("virtual:mjpeg-1920x1080") << QStringLiteral("Tarnix") << 1920 << 1080;
    QTest::newRow("24-bit 3840x2160")
        << QByteArray("virtual:rgb24-3840x2160") << QString() << 3840 << 2160;
  }
  void cameraSizesWriteTheirOwnPicture() {
    QFETCH(QByteArray, driver);
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(int, height);
    CameraStation station(driver.constData());
    QVERIFY(station.started);
    station.settings.Caption = caption;
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    const auto bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    QCOMPARE(station.ctx->state.PictureBuffer.size(), std::max(bytes, size_t{230400}));
    QCOMPARE(station.ctx->state.ImageBufferBytes, station.ctx->state.PictureBuffer.size());
    const Decoded jpeg = DecodeJpeg(station.imagePath());
    QCOMPARE(jpeg.width, width);
    QCOMPARE(jpeg.height, height);
    // The bars, left to right, in their top eighth: above the moving block and the caption.
    constexpr uint8_t kBarsRgb[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    constexpr int kTolerance = 24;
    for (int bar = 0; bar < 8; ++bar) {
      const uint8_t* pixel = jpeg.at((2 * bar + 1) * width / 16, height / 16);
      for (int channel = 0; channel < 3; ++channel) {
        QVERIFY2(std::abs(pixel[channel] - kBarsRgb[bar][channel]) <= kTolerance,
                 qPrintable(QStringLiteral("bar %1 channel %2 is %3")
                                .arg(bar)
                                .arg(channel)
                                .arg(pixel[channel])));
      }
    }
  }

  void mjpegWithoutCaptionIsTheCamerasOwnFrame() {
    CameraStation station("virtual:mjpeg-1920x1080");
    QVERIFY(station.started);
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    // The frame the grab took is still the library's last one.
    std::vector<uint8_t> frame(station.ctx->state.PictureBuffer.size());
    const int32_t length = MIPTVGetImage(frame.data(), static_cast<int32_t>(frame.size()));
    QVERIFY(length > 0);
    std::vector<uint8_t> expected(static_cast<size_t>(length) + KORRIN32_MJPEG_FILE_EXTRA);
    const int32_t fileLength = MIPTMJPEGToJPEG(frame.data(), length, expected.data(),
                                               static_cast<int32_t>(expected.size()));
    QVERIFY(fileLength > length); // the tables went in
    QFile file(station.imagePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray(reinterpret_cast<const char*>(expected.data()), fileLength));
  }

  // A camera losing packets on its bus sends a frame cut short now and then: that grab writes
  // nothing and the next whole frame is written, passed through or decoded under a caption.
  void corruptMjpegFrameWritesNothingAndTheNextIsWritten_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("passed through") << QString();
    QTest::newRow("decoded") << QStringLiteral("Garden");
  }
  void corruptMjpegFrameWritesNothingAndTheNextIsWritten() {
    QFETCH(QString, caption);
    CameraStation station("virtual:mjpeg-1280x720,corrupt=2");
    QVERIFY(station.started);
    station.settings.Caption = caption;
    std::vector<bool> written;
    for (int grab = 0; grab < 4; ++grab) {
      QFile::remove(station.imagePath());
      GrabAndSave(*station.ctx, true);
      written.push_back(QFile::exists(station.imagePath()));
      // Pending from the first picture written on; a frame cut short marks nothing.
      QCOMPARE(station.ctx->state.ftpUpload.imagePending(),
               std::count(written.begin(), written.end(), true) > 0);
      if (written.back()) {
        const Decoded picture = DecodeJpeg(station.imagePath());
        QCOMPARE(QSize(picture.width, picture.height), QSize(1280, 720));
      }
    }
    // Every other frame is cut short, whichever the first grab took.
    QCOMPARE(std::count(written.begin(), written.end(), true), 2);
    for (size_t grab = 1; grab < written.size(); ++grab) {
      QVERIFY(written[grab] != written[grab - 1]);
    }
  }

  // A stop disconnects the camera while an upload turns the event loop; the preview had counted
  // frames since the last grab, and the grab then found only the old frame in the image buffer.
  void grabThatDeliversNothingWritesNothingAfterCountedFrames() {
    CameraStation station("virtual:rgb24-160x120");
    GrabAndSave(*station.ctx, false);
    QVERIFY(MIPTVGrabFrame(station.ctx->state.CaptureWindowHandle) != 0); // as the preview does
    MIPTVDriverDisconnect(station.ctx->state.CaptureWindowHandle);
    QVERIFY(MIPTVGetFrameNum() != station.ctx->state.LastFrameNumber);
    QVERIFY(!GrabAndWrite(*station.ctx, PictureKind::Interval));
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void frameLargerThanTheImageBufferWritesNothing() {
    CameraStation station("virtual:rgb24-640x480");
    GrabAndSave(*station.ctx, false);
    QCOMPARE(MIPTVInitImageBuf(1000), 0); // the library's buffer shrinks behind the station
    QVERIFY(!GrabAndWrite(*station.ctx, PictureKind::Interval));
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void sizeNotOfferedTakesTheNearestAndSaysSoOnce() {
    CameraStation station("virtual:yuyv-1280x720", {}, {{"Camera/Size", "1920x1080"}});
    station.ctx->state.shown.debugMode = true;
    GrabAndSave(*station.ctx, true);
    GrabAndSave(*station.ctx, true);
    QCOMPARE(DecodeJpeg(station.imagePath()).width, 1280);
    QCOMPARE(station.view.debugLines.filter(QStringLiteral("does not offer")).size(), 1);
  }

  void noNewFrameWritesNothing() {
    CameraStation station("virtual:rgb24-160x120");
    station.ctx->state.shown.debugMode = true;
    GrabAndSave(*station.ctx, false);
    // Without a driver the grab delivers nothing, so the counter stays where it was.
    MIPTVDriverDisconnect(station.ctx->state.CaptureWindowHandle);
    GrabAndSave(*station.ctx, true);
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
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
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
    QVERIFY(!QFile::exists(station.imagePath()));
  }

  void unwritableFileIsReportedAndNotPending() {
    CameraStation station("virtual:rgb24-160x120");
    const QString path = station.dir.filePath(QStringLiteral("missing/tarnix.jpg"));
    station.settings.ImageFilePath = path;
    GrabAndSave(*station.ctx, true);
    QVERIFY(!station.ctx->state.ftpUpload.imagePending());
    QVERIFY(station.ctx->state.shown.statusText.english().startsWith(QLatin1Char(' ')));
    QVERIFY(station.ctx->state.shown.statusText.english().contains(path));
  }

  // A long path is written, archived and uploaded whole, under the one name the settings give.
  void longPathIsWrittenAndUploadedWhole() {
    CameraStation station("virtual:rgb24-160x120");
    const QString directory = station.dir.filePath(
        QString(120, QLatin1Char('d')) + QLatin1Char('/') + QString(120, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + QLatin1Char('/') + QString(60, QLatin1Char('p')) + ".jpg";
    QVERIFY(QFile::encodeName(path).size() > 300);
    station.settings.ImageFilePath = path;
    GrabAndSave(*station.ctx, true);
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    QVERIFY(QFile::exists(path));
    QVERIFY(QDir(directory).entryList(QDir::Files) == QStringList{QFileInfo(path).fileName()});

    station.settings.FTPStatus = true;
    station.ctx->state.ftpUpload.setLink(FtpLink::Connected);
    station.ctx->state.cycle.setCountdown(0);
    FtpTransferStep(*station.ctx);
    QCOMPARE(station.ftp.actions, std::vector<FtpAction>{FtpAction::Upload});
    QCOMPARE(station.ftp.requests.back().files.localFile, path);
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
    station.ctx->state.switchBox.setCurrentCamera(2);
    GrabAndSave(*station.ctx, true);
    QCOMPARE(station.ctx->state.switchBox.imagePath(),
             station.dir.filePath(QStringLiteral("VTIMG2.JPG")));
    QCOMPARE(DecodeJpeg(station.dir.filePath(QStringLiteral("VTIMG2.JPG"))).width, 160);
    QCOMPARE(station.ctx->state.switchBox.currentCamera(), int16_t{5});
    QCOMPARE(station.serial.sent.size(), size_t{1});
    QCOMPARE(station.serial.sent[0].first, QStringLiteral("3"));
    QCOMPARE(station.serial.sent[0].second, QByteArray("\x1b"
                                                       "a0"));
    QCOMPARE(station.view.waits, std::vector<int>{7});
  }

  void switchBoxWithoutActiveCameraFallsBackToTheOrdinaryFile() {
    CameraStation station("virtual:rgb24-160x120");
    station.settings.AVESWT = true;
    station.ctx->state.switchBox.setCurrentCamera(4);
    GrabAndSave(*station.ctx, true);
    QVERIFY(QFile::exists(station.dir.filePath(QStringLiteral("VTIMG4.JPG"))));
    QCOMPARE(station.ctx->state.switchBox.currentCamera(), int16_t{0});
    QVERIFY(station.serial.sent.empty());
    GrabAndSave(*station.ctx, true);
    QVERIFY(QFile::exists(station.imagePath()));
  }
};

QTEST_MAIN(GrabAndSaveTest)
#include "test_grab_and_save.moc"
