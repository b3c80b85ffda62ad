// The FTP transport's steps inside the real tick, against a real FTP server on 127.0.0.1.
#include "ftp_test_server.h"
#include "station/capture_cycle.h"
#include "station/ftp_transport.h"
#include "transport/ftp_curl_control.h"
#include "transport_station.h"

#include <QFile>
#include <QTest>
#include <QTimer>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Drives a station tick by tick against a live FTP server and checks the published file, the
// commands the server counted, the captions and the link state. A tick returns true when it
// captures. The picture written then stays pending until the next capture tick, which uploads it
// just before writing its successor, so the server runs one image behind. LanStation joins server,
// control and station, and runToNextUpload and runThroughFirstUpload move it on by whole cycles.
// Tests check serverStarted before they tick.
QByteArray remoteBytes(const FtpTestServer& server) {
  QFile file(server.filePath(QStringLiteral("webcam.jpg")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A base rather than a member of LanStation, because bases are built before members and
// TransportStation's constructor already takes ras.
struct WithoutDialUp {
  NoDialUpControl ras;
};

/// An FTP server on 127.0.0.1, started before the station that uploads to it exists, and the
/// libcurl control that talks to it.
struct WithFtpServer {
  // Members are initialised in the order they are declared, so server must stay above
  // serverStarted, whose initialiser starts it. ftp comes last and is destroyed first, while the
  // server still exists.
  explicit WithFtpServer(int stallAfter) : serverStarted(server.start(0, stallAfter)) {}
  FtpTestServer server;
  bool serverStarted;
  CurlFtpControl ftp;
};

/// A station on the LAN that uploads to a server of its own; `stallAfter` as for
/// FtpTestServer::start.
struct LanStation : WithoutDialUp, WithFtpServer, TransportStation {
  // The order of the bases matters: ras, the server and ftp exist before TransportStation is built
  // and outlive it. The default of -1 means no stall.
  explicit LanStation(int stallAfter = -1) : WithFtpServer(stallAfter), TransportStation(ftp, ras) {
    settings.LANStatus = true;
    settings.FTPStatus = true;
    settings.FTPRemoteHost = server.remoteHost();
    settings.FTPUserID = QString::fromLatin1(FtpTestServer::kUser);
    settings.FTPPassword = QString::fromLatin1(FtpTestServer::kPassword);
    // These tests follow the published file through the plain delete-and-upload cycle.
    settings.FTPAtomicUpload = false;
    ctx->state.dialUpLink.setLinkUp(true);
  }
  /// Ticks until the capture after the next one has run; returns the ticks taken.
  int runToNextUpload() {
    int ticks = 0;
    // tick() stands first in the condition, so the result equals the ticks really run: two quiet
    // ticks and a capture return 3. A station that never captures ends the loop after 101 ticks
    // instead of hanging the test.
    while (!tick() && ticks < 100) {
      ++ticks;
    }
    return ticks + 1;
  }
  /// Runs the cycle that logs on and writes image 1, then the one that uploads it.
  void runThroughFirstUpload() {
    // On a fresh station this call takes a single tick, as the very first one captures.
    runToNextUpload();
    runToNextUpload();
  }
};

} // namespace

class TestFtpTransport : public QObject {
  Q_OBJECT

private slots:
  void eachImageArrivesOneCycleLater() {
    LanStation station;
    QVERIFY(station.serverStarted);
    StationState& state = station.ctx->state;
    // Switched on before the first tick, because the debug lines checked at the end begin with the
    // logon.
    state.shown.debugMode = true;

    QVERIFY(station.tick()); // logs on and writes image 1
    // Logging on takes two ticks: the first has the logon accepted, the second reports the
    // connection.
    QVERIFY(state.ftpUpload.link() == FtpLink::LogonAccepted);
    QVERIFY(station.view.captions.contains(QStringLiteral(" Connecting to FTP Server: 1")));
    QVERIFY(!station.tick());
    QVERIFY(state.ftpUpload.link() == FtpLink::Connected);
    QVERIFY(
        station.view.captions.contains(QStringLiteral(" Connection to FTP Server Established")));
    // Captions pile up, so they are cleared to make sure that those found next come from the
    // coming ticks.
    station.view.captions.clear();
    QVERIFY(!station.tick()); // Countdown 1: the delete fails on the fresh server, ignored
    QVERIFY(station.view.captions.contains(QStringLiteral(" Removing Image on FTP Server...")));
    // Image 1 exists locally by now but has not been sent.
    QVERIFY(remoteBytes(station.server).isEmpty());
    QVERIFY(station.tick()); // uploads image 1, then writes image 2
    QVERIFY(station.view.captions.contains(QStringLiteral(" Sending Image to FTP Server...")));
    QCOMPARE(remoteBytes(station.server), TransportStation::image(1));
    // The image now pending is image 2, written after image 1 had gone out.
    QVERIFY(state.ftpUpload.imagePending());

    QCOMPARE(station.runToNextUpload(), 3); // the interval: CaptureRate 3 seconds
    QCOMPARE(station.server.count(QStringLiteral("DELE")), 1);
    QCOMPARE(remoteBytes(station.server), TransportStation::image(2));
    // One logon served both uploads.
    QCOMPARE(station.server.count(QStringLiteral("USER")), 1);
    QCOMPARE(station.server.count(QStringLiteral("STOR")), 2);

    const QStringList& debug = station.view.debugLines;
    QVERIFY(debug.contains(QStringLiteral("tmrMain_Timer:FTP State: 0 ")));
    QVERIFY(debug.contains(QStringLiteral("tmrMain_Timer:FTP State: 1 ")));
    QVERIFY(debug.contains(QStringLiteral("tmrMain_Timer:FTP State: Sending Image to FTP Server")));
    for (const QString& line : debug + station.view.captions) {
      QVERIFY(!line.contains(QString::fromLatin1(FtpTestServer::kPassword)));
    }
  }

  void aSnapshotUploadsWithoutTheDelete() {
    LanStation station;
    QVERIFY(station.serverStarted);
    station.runThroughFirstUpload();
    QCOMPARE(remoteBytes(station.server), TransportStation::image(1));
    const int deletes = station.server.count(QStringLiteral("DELE"));
    // After a capture the cycle runs a quiet tick, the tick with the delete and the next capture.
    // The click comes after the quiet tick, so the capture takes the place of the delete and image
    // 2 overwrites image 1.
    QVERIFY(!station.tick());
    SnapshotClick(*station.ctx);
    QVERIFY(station.tick());
    QCOMPARE(remoteBytes(station.server), TransportStation::image(2));
    QCOMPARE(station.server.count(QStringLiteral("DELE")), deletes);
  }

  void aLogonThatFailsIsTriedOnEveryTick_data() {
    QTest::addColumn<bool>("emptyHost");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("logonsSeen");
    // logonsSeen counts PASS commands: a wrong password reaches the server once in each of the
    // four ticks, while an empty host or a stopped server sees none.
    QTest::newRow("empty RemoteHost") << true << "secret" << true << 0;
    QTest::newRow("wrong password") << false << "wrong" << true << 4;
    QTest::newRow("server down") << false << "secret" << false << 0;
  }

  void aLogonThatFailsIsTriedOnEveryTick() {
    QFETCH(bool, emptyHost);
    QFETCH(QString, password);
    QFETCH(bool, serverUp);
    QFETCH(int, logonsSeen);
    LanStation station;
    QVERIFY(station.serverStarted);
    if (emptyHost) {
      station.settings.FTPRemoteHost.clear();
    }
    station.settings.FTPPassword = password;
    if (!serverUp) {
      // Stopped only now, so that the settings already hold the address of a server that did run.
      station.server.stop();
    }
    for (int tick = 0; tick < 4; ++tick) {
      // Cleared in each round, so the caption proves that this very tick tried again.
      station.view.captions.clear();
      station.tick();
      QVERIFY(station.view.captions.contains(QStringLiteral(" Connecting to FTP Server: 0")));
      QVERIFY(station.ctx->state.ftpUpload.link() == FtpLink::LoggedOff);
    }
    QCOMPARE(station.server.count(QStringLiteral("PASS")), logonsSeen);
    QCOMPARE(station.server.count(QStringLiteral("STOR")), 0);
  }

  void uploadsResumeAfterTheServerRestarts() {
    LanStation station;
    QVERIFY(station.serverStarted);
    station.runThroughFirstUpload();
    QCOMPARE(remoteBytes(station.server), TransportStation::image(1));

    // The new server must listen on the same port, since the station's settings keep the old
    // address.
    const int port = station.server.port();
    station.server.stop();
    station.runToNextUpload(); // image 2 is lost: the failure is ignored
    FtpTestServer restarted;
    QVERIFY(restarted.start(port));
    // Logs on anew and sends image 3, which was written in the cycle that lost image 2.
    station.runToNextUpload();
    QVERIFY(station.ctx->state.ftpUpload.link() == FtpLink::Connected);
    QCOMPARE(remoteBytes(restarted), TransportStation::image(3));
  }

  void aStallingServerHoldsTheStationOnlyForTheStallTimeout() {
    LanStation station(1024);
    QVERIFY(station.serverStarted);
    station.ftp.setStallTimeout(2);
    int served = 0;
    QTimer consumer;
    connect(&consumer, &QTimer::timeout, this, [&served] { ++served; });
    // Fires only while events are served. A 2 s stall has room for about 40 timeouts at 50 ms, so
    // asking for 10 leaves slack for a slow machine but fails if the wait blocks the event loop.
    consumer.start(50);
    station.runThroughFirstUpload(); // the upload stalls and times out
    QVERIFY(served >= 10);
    // Image 2 is written although the upload of image 1 failed, and it is then the one pending.
    QCOMPARE(station.imagesWritten, 2);
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    QVERIFY(!station.tick()); // the cycle goes on counting
  }

  void switchingTheTransportOffLogsOff() {
    LanStation station;
    QVERIFY(station.serverStarted);
    station.tick();
    station.tick();
    QVERIFY(station.ctx->state.ftpUpload.link() == FtpLink::Connected);
    SwitchFtpTransportOff(*station.ctx);
    QCOMPARE(station.server.count(QStringLiteral("QUIT")), 1);
    QVERIFY(!station.settings.FTPStatus);
    QVERIFY(station.ctx->state.ftpUpload.link() == FtpLink::LoggedOff);
    // Two whole cycles are enough for a new logon and an upload, had the transport stayed on. The
    // unchanged USER count and the zero STOR count show that neither happened and that image 1 was
    // never sent.
    station.runToNextUpload();
    station.runToNextUpload();
    QCOMPARE(station.server.count(QStringLiteral("USER")), 1);
    QCOMPARE(station.server.count(QStringLiteral("STOR")), 0);
  }
};

// Supplies the event loop that the timer in the stall test depends on, without a GUI.
QTEST_GUILESS_MAIN(TestFtpTransport)
#include "test_ftp_transport.moc"
