// Publishing only what the detector saw: a station on a scene camera uploads through the real
// libcurl control to a real FTP server on 127.0.0.1, its cycle ticking fast, and the server's
// log shows which of its pictures went out.
#include "ftp_test_server.h"
#include "motion_station.h"
#include "station/capture_cycle.h"
#include "transport/ftp_curl_control.h"

#include <QFile>
#include <QTest>
#include <QTimer>

using namespace vantelo;
using namespace vantelo::test;

namespace {

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The server, up before the station that uploads to it, and the control that talks to it.
struct WithFtpServer {
  WithFtpServer() : serverStarted(server.start()) {}
  FtpTestServer server;
  bool serverStarted;
  CurlFtpControl curl;
};

/// A station on the LAN with motion on, capturing every other tick, its ticks 250 ms apart
/// (four times the station's pace) so a run of seconds holds many of the cycle's pictures.
struct PublishingStation : WithFtpServer, WatchedStation {
  PublishingStation(const char* scene, const QString& picturesKey) : WatchedStation(scene, curl) {
    settings.LANStatus = true;
    settings.FTPStatus = true;
    settings.FTPRemoteHost = server.remoteHost();
    settings.FTPUserID = QString::fromLatin1(FtpTestServer::kUser);
    settings.FTPPassword = QString::fromLatin1(FtpTestServer::kPassword);
    settings.FTPRemoteFile = QStringLiteral("webcam.jpg");
    settings.CaptureRate = 1;
    settings.Scale = 1;
    settings.SoundSetting = 1;
    settings.MotionPictures = picturesKey;
    settings.MotionPublish = QStringLiteral("motion");
    ctx->state.dialUpLink.setLinkUp(true);
    QObject::connect(&ticks, &QTimer::timeout, [this] { TmrMainTick(*ctx, TransportSteps{}); });
    ticks.start(250);
  }
  /// The cycle's pictures: each capture that writes one plays the shutter sound.
  int cyclePictures() const { return static_cast<int>(sound.log.count(QStringLiteral("Play"))); }
  QByteArray published() const { return bytesOf(server.filePath(settings.FTPRemoteFile)); }

  QTimer ticks;
};

} // namespace

class TestFtpMotionPublishing : public QObject {
  Q_OBJECT

private slots:
  // The object crosses from 5 s to about 10.6 s into the scene; noise never moves. Publishing
  // only motion, the cycle's first picture is a heartbeat, and the next one is due an hour later.
  void uploadsFollowMotionAndHeartbeatsOnly_data() {
    QTest::addColumn<QByteArray>("scene");
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<int>("seconds");
    QTest::newRow("object, pictures only on motion")
        << QByteArray("virtual:rgb24-320x240,scene=object-medium") << QStringLiteral("only") << 12;
    QTest::newRow("object, motion pictures besides the cycle's")
        << QByteArray("virtual:rgb24-320x240,scene=object-medium") << QStringLiteral("extra") << 12;
    QTest::newRow("noise, pictures only on motion")
        << QByteArray("virtual:rgb24-320x240,scene=noise-medium") << QStringLiteral("only") << 6;
  }
  void uploadsFollowMotionAndHeartbeatsOnly() {
    QFETCH(QByteArray, scene);
    QFETCH(QString, pictures);
    QFETCH(int, seconds);
    PublishingStation station(scene.constData(), pictures);
    QVERIFY(station.serverStarted);
    QVERIFY(station.started);
    QTest::qWait(seconds * 1000);
    // The last picture that is to go out goes out at the next capture.
    QTRY_VERIFY_WITH_TIMEOUT(!station.ctx->state.ftpUpload.imagePending(), 5000);
    station.ticks.stop();
    // The upload runs beside the tick; its outcome is in once the control is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!station.ctx->ftp.busy(), 5000);

    if (pictures == QLatin1String("only")) {
      QCOMPARE(station.cyclePictures(), 1);
    } else {
      QVERIFY2(station.cyclePictures() >= 2 * seconds - 2, "the cycle keeps writing its pictures");
    }
    const int motionPictures = static_cast<int>(station.pictures.size());
    const int uploads = station.server.count(QStringLiteral("STOR"));
    if (scene.contains("noise")) {
      QCOMPARE(motionPictures, 0);
      QCOMPARE(uploads, 1);
      return;
    }
    QVERIFY2(motionPictures >= 2, "one per MinimumGap while the object crosses");
    // Two motion pictures between two captures make one upload, of the later one.
    QVERIFY(uploads >= 2);
    QVERIFY(uploads <= motionPictures + 1);
    QCOMPARE(station.published(), bytesOf(station.pictures.last()));
  }
};

QTEST_GUILESS_MAIN(TestFtpMotionPublishing)
#include "test_ftp_motion_publishing.moc"
