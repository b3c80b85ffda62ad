// The capture cycle keeps its pace whatever the FTP server does, against real servers on
// 127.0.0.1 that misbehave: the tick never waits for the network, so pictures are written as
// often as with no server at all. And a stop during a stalled upload is bounded and leaves the
// published picture as it was.
#include "ftp_test_server.h"
#include "transport/ftp_curl_control.h"
#include "transport_station.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <memory>

using namespace vantelo;
using namespace vantelo::test;

namespace {

constexpr int kTicks = 12;

/// A station on the LAN at a 2 s interval that uploads to `server` with `ftp`.
struct PacedStation : TransportStation {
  PacedStation(FtpControl& ftp, const FtpTestServer& server, bool uploads)
      : TransportStation(ftp, ras) {
    settings.CaptureRate = 2;
    settings.LANStatus = true;
    settings.FTPStatus = uploads;
    settings.FTPRemoteHost = server.remoteHost();
    settings.FTPUserID = QString::fromLatin1(FtpTestServer::kUser);
    settings.FTPPassword = QString::fromLatin1(FtpTestServer::kPassword);
    settings.FTPAtomicUpload = true;
    ctx->state.dialUpLink.setLinkUp(true);
  }
  NoDialUpControl ras;
};

} // namespace

class TestFtpPace : public QObject {
  Q_OBJECT

private slots:
  void picturesKeepTheirPace_data() {
    QTest::addColumn<int>("greeting");
    QTest::addColumn<int>("stallAfter");
    QTest::addColumn<bool>("wrongPassword");
    QTest::newRow("never greets") << int(FtpTestServer::Greeting::Silent) << -1 << false;
    QTest::newRow("answers garbage") << int(FtpTestServer::Greeting::Garbage) << -1 << false;
    QTest::newRow("data connection hangs") << int(FtpTestServer::Greeting::Normal) << 0 << false;
    // pyftpdlib answers a wrong password after 3 s.
    QTest::newRow("slow refusal") << int(FtpTestServer::Greeting::Normal) << -1 << true;
  }
  void picturesKeepTheirPace() {
    QFETCH(int, greeting);
    QFETCH(int, stallAfter);
    QFETCH(bool, wrongPassword);
    FtpTestServer server;
    server.setGreeting(static_cast<FtpTestServer::Greeting>(greeting));
    QVERIFY(server.start(0, stallAfter));

    CurlFtpControl idle;
    PacedStation without(idle, server, false);
    for (int i = 0; i < kTicks; ++i) {
      without.tickAlone();
    }

    auto ftp = std::make_unique<CurlFtpControl>();
    PacedStation station(*ftp, server, true);
    if (wrongPassword) {
      station.settings.FTPPassword = QStringLiteral("wrong");
    }
    qint64 longestTickMs = 0;
    for (int i = 0; i < kTicks; ++i) {
      QElapsedTimer took;
      took.start();
      station.tickAlone();
      longestTickMs = std::max(longestTickMs, took.elapsed());
      // What the server has answered meanwhile comes in between the ticks.
      QTest::qWait(100);
    }
    QVERIFY2(longestTickMs < 1000,
             qPrintable(QStringLiteral("a tick took %1 ms").arg(longestTickMs)));
    QCOMPARE(station.imagesWritten, without.imagesWritten);
    QVERIFY(station.ctx->state.ftpUpload.link() != FtpLink::Connected || stallAfter >= 0);
  }

  void aStopDuringAStalledUploadIsBoundedAndKeepsThePublishedPicture_data() {
    QTest::addColumn<bool>("mute");
    QTest::newRow("the server stops reading") << false;
    // libcurl asks no progress callback while it waits for the answer to its QUIT.
    QTest::newRow("the server takes the picture and answers no more") << true;
  }
  void aStopDuringAStalledUploadIsBoundedAndKeepsThePublishedPicture() {
    QFETCH(bool, mute);
    FtpTestServer server;
    server.setMuteAfterUpload(mute);
    QVERIFY(server.start(0, mute ? -1 : 1024));
    QFile published(server.filePath(QStringLiteral("webcam.jpg")));
    QVERIFY(published.open(QIODevice::WriteOnly));
    published.write(TransportStation::image(0));
    published.close();

    auto ftp = std::make_unique<CurlFtpControl>();
    PacedStation station(*ftp, server, true);
    // Logs on, then uploads once the countdown has run, which the server never completes.
    const auto uploading = [&] {
      return station.ctx->ftp.busy() && server.count(QStringLiteral("STOR")) > 0;
    };
    for (int i = 0; i < kTicks && !uploading(); ++i) {
      station.tickAlone();
      QTest::qWait(100);
    }
    QVERIFY(uploading());
    QTest::qWait(300);
    QElapsedTimer took;
    took.start();
    ftp.reset();
    QVERIFY2(took.elapsed() < CurlFtpControl::kStopGraceMs + 2000,
             qPrintable(QStringLiteral("the stop took %1 ms").arg(took.elapsed())));
    QVERIFY(published.open(QIODevice::ReadOnly));
    QCOMPARE(published.readAll(), TransportStation::image(0));
  }
};

QTEST_GUILESS_MAIN(TestFtpPace)
#include "test_ftp_pace.moc"
