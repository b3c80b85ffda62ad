// Atomic publishing inside the real tick, against FTP (pyftpdlib), FTPS (vsftpd) and SFTP
// (sshd) servers started on 127.0.0.1: a reader of the published file never finds it missing
// or partial, servers that refuse renames are handled, a cut-off upload loses nothing.
#include "ftp_test_server.h"
#include "interfaces/ftp_temporary_name.h"
#include "settings/settings.h"
#include "sshd_test_server.h"
#include "station/ftp_transport.h"
#include "transport/ftp_curl_control.h"
#include "transport_station.h"
#include "vsftpd_test_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace vantelo;
using namespace vantelo::test;

namespace {

constexpr const char* kRemoteName = "webcam.jpg";

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Copies how a server fixture is logged on to into the station's settings.
void copyInto(Settings& settings, const FtpServer& server) {
  settings.FTPProtocol = FtpProtocolSettingName(server.protocol);
  settings.FTPRemoteHost = server.remoteHost;
  settings.FTPUserID = server.user;
  settings.FTPPassword = server.password;
  settings.FTPCAFile = server.caFile;
  settings.FTPKnownHosts = server.knownHosts;
  settings.FTPVerify = server.verify;
}

/// The controls, built before the station that uses them.
struct Controls {
  NoDialUpControl ras;
  CurlFtpControl ftp;
};

/// A station on the LAN that publishes atomically through the libcurl control to the server a
/// test configured.
struct PublishingStation : Controls, TransportStation {
  explicit PublishingStation(const FtpServer& server) : TransportStation(ftp, ras) {
    settings.LANStatus = true;
    settings.FTPStatus = true;
    settings.FTPAtomicUpload = true;
    settings.FTPRemoteFile = QString::fromLatin1(kRemoteName);
    copyInto(settings, server);
    ctx->state.dialUpLink.setLinkUp(true);
    ctx->state.shown.debugMode = true;
  }
  /// Ticks until the next capture has run.
  void runToNextCapture() {
    for (int ticks = 0; ticks < 100 && !tick(); ++ticks) {
    }
  }
  QString temporaryName() const {
    return temporaryRemoteFileName(settings.FTPRemoteFile, settings.ImageFilePath);
  }
  int notesStarting(const QString& text) const {
    return static_cast<int>(view.debugLines.filter(QStringLiteral("FTP: ") + text).size());
  }
};

/// Reads the published file as fast as a busy web page would, from the first whole picture on,
/// and counts the times it was missing or not a whole JPEG.
class Reader {
public:
  explicit Reader(QString path) : Path(std::move(path)), Thread([this] { run(); }) {}
  ~Reader() {
    Stop = true;
    Thread.join();
  }
  int reads() const { return Reads; }
  int missing() const { return Missing; }
  int partial() const { return Partial; }

private:
  void run() {
    const QByteArray path = QFile::encodeName(Path);
    std::array<unsigned char, std::size_t{2} * TransportStation::kImageBytes> buffer{};
    bool seen = false;
    while (!Stop) {
      const int fd = open(path.constData(), O_RDONLY);
      if (fd < 0) {
        Missing += seen ? 1 : 0;
      } else {
        ssize_t size = 0;
        for (ssize_t got = 1; got > 0 && static_cast<size_t>(size) < buffer.size(); size += got) {
          got = read(fd, buffer.data() + size, buffer.size() - static_cast<size_t>(size));
          if (got < 0) {
            got = 0;
          }
        }
        close(fd);
        const bool whole = size == TransportStation::kImageBytes && buffer[0] == 0xff &&
                           buffer[1] == 0xd8 && buffer[static_cast<size_t>(size) - 2] == 0xff &&
                           buffer[static_cast<size_t>(size) - 1] == 0xd9;
        seen = seen || whole;
        Partial += seen && !whole ? 1 : 0;
        Reads += seen ? 1 : 0;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  QString Path;
  std::atomic<bool> Stop{false};
  std::atomic<int> Reads{0};
  std::atomic<int> Missing{0};
  std::atomic<int> Partial{0};
  std::thread Thread;
};

enum class Server { Ftp, Ftps, Sftp };

} // namespace

Q_DECLARE_METATYPE(Server)

class TestFtpAtomicPublishing : public QObject {
  Q_OBJECT

private slots:
  void aReaderNeverFindsThePictureMissingOrPartial_data() {
    QTest::addColumn<Server>("kind");
    QTest::newRow("FTP") << Server::Ftp;
    QTest::newRow("FTPS") << Server::Ftps;
    QTest::newRow("SFTP") << Server::Sftp;
  }

  void aReaderNeverFindsThePictureMissingOrPartial() {
    QFETCH(Server, kind);
    // Only the row's server is started.
    FtpServer server;
    std::optional<FtpTestServer> ftp;
    std::optional<VsftpdTestServer> ftps;
    std::optional<SshdTestServer> sftp;
    QString root;
    switch (kind) {
    case Server::Ftp:
      QVERIFY(ftp.emplace().start());
      server = ftp->account();
      root = ftp->rootPath();
      break;
    case Server::Ftps:
      if (!VsftpdTestServer::available()) {
        QSKIP("vsftpd needs root and /usr/sbin/vsftpd");
      }
      QVERIFY(ftps.emplace().start());
      server = ftps->account();
      root = ftps->rootPath();
      break;
    case Server::Sftp:
      if (!SshdTestServer::available()) {
        QSKIP("sshd needs root and /usr/sbin/sshd");
      }
      QVERIFY(sftp.emplace().start());
      server = sftp->account();
      root = sftp->rootPath();
      break;
    }
    PublishingStation station(server);
    station.settings.CaptureRate = 1;
    // Ticks follow each other as fast as the uploads allow: many more uploads than a minute of
    // real ticks gives, each watched by a reader that looks every half millisecond.
    Reader reader(root + QLatin1Char('/') + QString::fromLatin1(kRemoteName));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int uploads = 0;
    int deleteNotes = 0;
    while (std::chrono::steady_clock::now() < end) {
      station.runToNextCapture();
      ++uploads;
      // Taken as they come: the tick empties a long debug list.
      deleteNotes += station.notesStarting(QStringLiteral("The server does not rename over"));
      station.view.debugLines.clear();
    }
    QVERIFY(station.ctx->state.ftpUpload.link() == FtpLink::Connected);
    QVERIFY2(reader.reads() > 100, qPrintable(QString::number(reader.reads())));
    QCOMPARE(reader.partial(), 0);
    if (kind == Server::Sftp) {
      // OpenSSH's SFTP server renames over no file, and Debian's libssh2 has no way to ask for
      // the replacing rename of its extension: the control deletes the published file just
      // before each rename, so a reader can miss it for that moment, never see it partial.
      QCOMPARE(deleteNotes, 1);
    } else {
      QCOMPARE(deleteNotes, 0);
      QCOMPARE(reader.missing(), 0);
    }
    QCOMPARE(readAll(root + QLatin1Char('/') + QString::fromLatin1(kRemoteName)),
             TransportStation::image(station.imagesWritten - 1));
    QVERIFY(!QFile::exists(root + QLatin1Char('/') + station.temporaryName()));
    qInfo("%d uploads, %d reads, missing in %d", uploads, reader.reads(), reader.missing());
  }

  void theLogonSaysWhetherTheServerWasVerified_data() {
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("debug");
    QTest::newRow("unknown host key refused") << true << " Connecting to FTP Server: 0"
                                              << "FTP_AsyncError: 10 host key of %1 is not in %2";
    QTest::newRow("explicitly not verified")
        << false << " Connecting to FTP Server: 1 (not verified)"
        << "";
  }

  void theLogonSaysWhetherTheServerWasVerified() {
    QFETCH(bool, verify);
    QFETCH(QString, status);
    QFETCH(QString, debug);
    if (!SshdTestServer::available()) {
      QSKIP("sshd needs root and /usr/sbin/sshd");
    }
    SshdTestServer sftp;
    QVERIFY(sftp.start());
    const FtpServer server = sftp.account();
    PublishingStation station(server);
    const QTemporaryDir empty;
    station.settings.FTPKnownHosts = empty.filePath(QStringLiteral("known_hosts"));
    station.settings.FTPVerify = verify;
    station.tick();
    QVERIFY(station.view.captions.contains(status));
    if (!debug.isEmpty()) {
      QVERIFY(station.view.debugLines.contains(
          debug.arg(sftp.remoteHost(), station.settings.FTPKnownHosts)));
    }
    for (const QString& line : station.view.debugLines + station.view.captions) {
      QVERIFY(!line.contains(server.password));
    }
  }

  void anUnknownProtocolIsNeverGuessed() {
    FtpTestServer ftp;
    QVERIFY(ftp.start());
    const FtpServer server = ftp.account();
    PublishingStation station(server);
    station.settings.FTPProtocol = QStringLiteral("FTPES");
    station.tick();
    QVERIFY(station.view.captions.contains(QStringLiteral(" Connecting to FTP Server: 0")));
    QVERIFY(!station.view.debugLines.filter(QStringLiteral("FTP: unknown FTPProtocol")).isEmpty());
    QCOMPARE(ftp.count(QStringLiteral("USER")), 0);
  }

  void aServerThatRefusesRenamesIsServedAnotherWay_data() {
    QTest::addColumn<FtpTestServer::Renames>("renames");
    QTest::addColumn<QString>("note");
    QTest::newRow("not over a file") << FtpTestServer::Renames::NotOverFiles
                                     << "The server does not rename over an existing file";
    QTest::newRow("not at all") << FtpTestServer::Renames::Refused << "The server refuses renames";
  }

  void aServerThatRefusesRenamesIsServedAnotherWay() {
    QFETCH(FtpTestServer::Renames, renames);
    QFETCH(QString, note);
    FtpTestServer ftp;
    QVERIFY(ftp.start(0, -1, renames));
    const FtpServer server = ftp.account();
    PublishingStation station(server);
    for (int capture = 1; capture <= 4; ++capture) {
      station.runToNextCapture();
    }
    QCOMPARE(readAll(ftp.filePath(QString::fromLatin1(kRemoteName))), TransportStation::image(3));
    QVERIFY(!QFile::exists(ftp.filePath(station.temporaryName())));
    QCOMPARE(station.notesStarting(note), 1);
  }

  void aCutOffUploadKeepsThePictureAndItsLeftoverGoesNextCycle() {
    FtpTestServer ftp;
    QVERIFY(ftp.start());
    const FtpServer server = ftp.account();
    PublishingStation station(server);
    station.runToNextCapture();
    station.runToNextCapture(); // image 1 is published
    const QString published = ftp.filePath(QString::fromLatin1(kRemoteName));
    QCOMPARE(readAll(published), TransportStation::image(1));

    const int port = ftp.port();
    ftp.stop();
    QVERIFY(ftp.start(port, 1024)); // takes the first KB of an upload, then reads no more
    // Short only for the upload that stalls: a loaded machine may keep a reply waiting longer.
    station.ftp.setStallTimeout(1);
    station.runToNextCapture(); // the upload of image 2 is cut off by the stall timeout
    station.ftp.setStallTimeout(CurlFtpControl::kDefaultStallTimeoutSeconds);
    QCOMPARE(readAll(published), TransportStation::image(1));
    const QString leftover = ftp.filePath(station.temporaryName());
    QVERIFY(QFile::exists(leftover));

    ftp.stop();
    QVERIFY(ftp.start(port));
    while (station.ctx->state.cycle.countdown() != 0) {
      station.tick(); // through the tick before the capture, which deletes
    }
    QVERIFY(!QFile::exists(leftover));
    QCOMPARE(readAll(published), TransportStation::image(1));
    station.tick();
    QCOMPARE(readAll(published), TransportStation::image(3));
  }
};

QTEST_GUILESS_MAIN(TestFtpAtomicPublishing)
#include "test_ftp_atomic_publishing.moc"
