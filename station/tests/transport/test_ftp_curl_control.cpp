/*
 * Runs CurlFtpControl against an FtpTestServer and checks both sides: the error each action
 * returns, and the files and command counts the server holds afterwards. The URL builders the
 * control relies on are tested first, by table and without a server. The other tests build their
 * own server and control, require that the server started, log on, and then upload, delete or log
 * off. Counts of USER, the command that opens an FTP logon, show whether a connection was reused
 * or made anew. Two tests use a server that stops taking data, to see how a long upload ends and
 * what can happen meanwhile.
 */
#include "ftp_test_server.h"
#include "server_session.h"
#include "transport/ftp_curl_control.h"
#include "transport/ftp_url.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

using vantelo::CurlFtpControl;
using vantelo::FtpError;
using vantelo::test::FtpTestServer;

namespace {

// Byte i is (i * 31 + seed) mod 256, so seed 1 gives 1, 32, 63 and so on, and i = 9 wraps from 280
// to 24. As 31 is odd, any 256 bytes in a row hold each value once, line ends and zero included,
// so a transfer in text mode would show. Nearby seeds differ at each position, which tells a new
// picture from an old one. The product stays within int up to about 69 million bytes; the largest
// size used here is 8 MiB.
QByteArray patternBytes(int size, int seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
  }
  return bytes;
}

// A file that can't be opened reads as empty, so comparing it with a picture fails the test
// without a separate check for existence.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using ServerAndControl = vantelo::test::ServerSession<FtpTestServer>;

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which Qt Test then runs once
// per row. Server tests share no server or control, so their command counts start at zero.
class TestFtpCurlControl : public QObject {
  Q_OBJECT

private:
  // Shared by all tests of the run and removed with the test object. Tests reuse the name
  // image.jpg in it, each writing its own bytes before uploading.
  QTemporaryDir Local;

  // Replaces an existing file of that name, as WriteOnly truncates. The bytes are surely on disk
  // only when QFile closes on return, so callers upload after this has returned. A failed open or
  // short write gives an empty path.
  QString writeLocal(const QString& name, const QByteArray& bytes) {
    QString path = Local.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      return {};
    }
    return path;
  }

private slots:
  // An empty expected URL means that the builder must return no URL at all. The directory URL
  // depends on the host alone, so a bad file name leaves it intact, while a bad host empties both
  // columns.
  void urlsFromHostAndFile_data() {
    QTest::addColumn<vantelo::FtpProtocol>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directoryUrl");
    QTest::addColumn<QString>("fileUrl");
    QTest::newRow("host") << vantelo::FtpProtocol::Ftp << "ftp.example.org"
                          << "cam.jpg"
                          << "ftp://ftp.example.org/"
                          << "ftp://ftp.example.org/cam.jpg";
    // The blanks around the host must be trimmed, and the port must survive.
    QTest::newRow("host:port") << vantelo::FtpProtocol::Ftp << " 127.0.0.1:2121 "
                               << "cam.jpg"
                               << "ftp://127.0.0.1:2121/"
                               << "ftp://127.0.0.1:2121/cam.jpg";
    // The brackets keep the colons of the IPv6 address apart from the one before the port.
    QTest::newRow("v6 with port") << vantelo::FtpProtocol::Ftp << "[::1]:21"
                                  << "a b.jpg"
                                  << "ftp://[::1]:21/"
                                  << "ftp://[::1]:21/a%20b.jpg";
    // Unescaped, # would start a fragment, ? a query and % an escape, and the server would be
    // asked for another name.
    QTest::newRow("url characters in the name") << vantelo::FtpProtocol::Ftp << "h"
                                                << "x#y?z%.jpg"
                                                << "ftp://h/"
                                                << "ftp://h/x%23y%3Fz%25.jpg";
    QTest::newRow("empty host") << vantelo::FtpProtocol::Ftp << ""
                                << "cam.jpg"
                                << ""
                                << "";
    QTest::newRow("blank host") << vantelo::FtpProtocol::Ftp << "   "
                                << "cam.jpg"
                                << ""
                                << "";
    QTest::newRow("credentials in host") << vantelo::FtpProtocol::Ftp << "user:pw@host"
                                         << "cam.jpg"
                                         << ""
                                         << "";
    QTest::newRow("path in host") << vantelo::FtpProtocol::Ftp << "host/dir"
                                  << "cam.jpg"
                                  << ""
                                  << "";
    // 70000 is above 65535, the highest TCP port.
    QTest::newRow("port out of range") << vantelo::FtpProtocol::Ftp << "host:70000"
                                       << "cam.jpg"
                                       << ""
                                       << "";
    QTest::newRow("port not a number") << vantelo::FtpProtocol::Ftp << "host:ftp"
                                       << "cam.jpg"
                                       << ""
                                       << "";
    QTest::newRow("line break in the name") << vantelo::FtpProtocol::Ftp << "host"
                                            << "a.jpg\r\nDELE b"
                                            << "ftp://host/"
                                            << "";
    QTest::newRow("empty name") << vantelo::FtpProtocol::Ftp << "host"
                                << ""
                                << "ftp://host/"
                                << "";
    // Explicit FTPS begins as plain FTP and turns to TLS on the same connection, so the scheme
    // stays ftp; only the implicit kind takes ftps.
    QTest::newRow("explicit FTPS speaks ftp") << vantelo::FtpProtocol::Ftps << "h:2121"
                                              << "cam.jpg"
                                              << "ftp://h:2121/"
                                              << "ftp://h:2121/cam.jpg";
    QTest::newRow("implicit FTPS") << vantelo::FtpProtocol::FtpsImplicit << "h"
                                   << "cam.jpg"
                                   << "ftps://h/"
                                   << "ftps://h/cam.jpg";
    // In libcurl's SFTP URLs a path starting with /~/ is relative to the user's home directory.
    // The slash inside the file name stays a separator and isn't escaped.
    QTest::newRow("SFTP from the home directory") << vantelo::FtpProtocol::Sftp << "h:2222"
                                                  << "dir/cam.jpg"
                                                  << "sftp://h:2222/~/"
                                                  << "sftp://h:2222/~/dir/cam.jpg";
  }

  void urlsFromHostAndFile() {
    QFETCH(vantelo::FtpProtocol, protocol);
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, directoryUrl);
    QFETCH(QString, fileUrl);
    // Turns a missing URL into an empty string, so that one column type covers both outcomes.
    const auto text = [](const std::optional<std::string>& url) {
      return url ? QString::fromStdString(*url) : QString();
    };
    QCOMPARE(text(vantelo::ftpDirectoryUrl(protocol, host)), directoryUrl);
    QCOMPARE(text(vantelo::ftpFileUrl(protocol, host, file)), fileUrl);
  }

  void uploadsAreByteIdenticalAndReuseTheLogon() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    QCOMPARE(server.count(QStringLiteral("USER")), 1);

    for (int seed = 1; seed <= 2; ++seed) {
      // The sizes are 102401 and 102402 bytes, so the second upload must replace the first in
      // length as well as in content.
      const QByteArray image = patternBytes(100 * 1024 + seed, seed);
      fixture.files.localFile = writeLocal(QStringLiteral("image.jpg"), image);
      QCOMPARE(ftp.upload(fixture.files), FtpError::None);
      QCOMPARE(readAll(server.filePath(QStringLiteral("webcam.jpg"))), image);
    }
    // Still the one logon from the start: both uploads went over its connection.
    QCOMPARE(server.count(QStringLiteral("USER")), 1);
    QCOMPARE(server.count(QStringLiteral("TYPE")), 1); // binary: "TYPE I"
    QVERIFY(server.commands().contains(QStringLiteral("TYPE I")));
    // Each upload opens one passive data connection, by whichever of the two commands libcurl
    // uses. Two uploads make two, and the logon adds none.
    QCOMPARE(server.count(QStringLiteral("PASV")) + server.count(QStringLiteral("EPSV")), 2);
  }

  void deleteReportsAMissingFileAndKeepsTheConnection() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    // Nothing has been uploaded yet, so the server has no such file to delete.
    QCOMPARE(ftp.remove(fixture.files.remoteFile), FtpError::RemoteRefused);
    QVERIFY(!ftp.lastErrorDescription().isEmpty());

    fixture.files.localFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(10 * 1024, 3));
    QCOMPARE(ftp.upload(fixture.files), FtpError::None);
    // A success clears the description left by the refused delete.
    QVERIFY(ftp.lastErrorDescription().isEmpty());
    QVERIFY(QFile::exists(server.filePath(QStringLiteral("webcam.jpg"))));
    QCOMPARE(ftp.remove(fixture.files.remoteFile), FtpError::None);
    QVERIFY(!QFile::exists(server.filePath(QStringLiteral("webcam.jpg"))));
    // The refusal must not cost the connection: the upload and the second delete still run on the
    // first logon.
    QCOMPARE(server.count(QStringLiteral("USER")), 1);
  }

  void aNameThatWouldSmuggleACommandIsRefusedUnsent() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    // Sent as it is, the line break would end the DELE command and the server would read RMD / as
    // the next one. Both counts must stay at zero, which shows that the name was refused before
    // anything was sent.
    QCOMPARE(ftp.remove(QStringLiteral("a.jpg\r\nRMD /")), FtpError::RemoteRefused);
    QCOMPARE(server.count(QStringLiteral("DELE")), 0);
    QCOMPARE(server.count(QStringLiteral("RMD")), 0);
  }

  void logonFailures_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<FtpError>("error");
    QTest::newRow("empty host") << ""
                                << "secret" << true << FtpError::NoRemoteHost;
    QTest::newRow("wrong password") << "server"
                                    << "Wr0ngPassw0rd" << true << FtpError::LoginDenied;
    QTest::newRow("server down") << "server"
                                 << "secret" << false << FtpError::ConnectFailed;
  }

  void logonFailures() {
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(bool, serverUp);
    QFETCH(FtpError, error);
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    // The host column only matters when empty. The text "server" stands for the fixture's own
    // address, which isn't known when the table is built.
    if (host.isEmpty()) {
      fixture.account.remoteHost.clear();
    }
    fixture.account.password = password;
    // Stopped only now, after the fixture has filled in the account, so the logon goes to an
    // address where nothing listens any more.
    if (!serverUp) {
      server.stop();
    }
    QCOMPARE(ftp.logon(fixture.account), error);
    QCOMPARE(ftp.lastError(), error);
    QVERIFY(!ftp.lastErrorDescription().isEmpty());
    // Descriptions may end up on screen or in a log, so the password must not appear in them.
    QVERIFY(!ftp.lastErrorDescription().contains(password));
  }

  void aRestartedServerIsLoggedOnAgainByTheNextAction() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    fixture.files.localFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(10 * 1024, 4));
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    const int port = server.port();
    server.stop();
    // The control still believes in its earlier logon here; the lost server shows up as an error
    // of the upload itself.
    QCOMPARE(ftp.upload(fixture.files), FtpError::ConnectFailed);

    FtpTestServer restarted;
    // The same port is needed, because the control goes back to the account of its first logon.
    QVERIFY(restarted.start(port));
    const QByteArray image = patternBytes(10 * 1024, 5);
    fixture.files.localFile = writeLocal(QStringLiteral("image.jpg"), image);
    QCOMPARE(ftp.upload(fixture.files), FtpError::None);
    QCOMPARE(readAll(restarted.filePath(QStringLiteral("webcam.jpg"))), image);
    // This server object counts from zero and the test doesn't call logon again, so the one USER
    // came from the upload.
    QCOMPARE(restarted.count(QStringLiteral("USER")), 1);
  }

  void aStalledUploadEndsAfterTheStallTimeoutWhileEventsAreServed() {
    ServerAndControl fixture(0, 4096);
    QVERIFY(fixture.started);
    CurlFtpControl& ftp = fixture.ftp;
    fixture.files.localFile =
        writeLocal(QStringLiteral("image.jpg"), patternBytes(8 * 1024 * 1024, 6));
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    // Set after the logon, whose replies a loaded machine may delay longer.
    ftp.setStallTimeout(2);

    int served = 0;
    QTimer consumer;
    // The timer can fire only if upload keeps the event loop running while it waits. Two seconds
    // of stalling leave room for about 40 shots at 50 ms; asking for 10 allows for a loaded
    // machine, and a blocking upload would give none.
    connect(&consumer, &QTimer::timeout, this, [&served] { ++served; });
    consumer.start(50);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ftp.upload(fixture.files), FtpError::Timeout);
    QVERIFY2(clock.elapsed() < 20000, "the stall timeout did not end the upload");
    QVERIFY(served >= 10);
  }

  void anActionWhileAnotherRunsIsRefused() {
    ServerAndControl fixture(0, 0);
    QVERIFY(fixture.started);
    CurlFtpControl& ftp = fixture.ftp;
    fixture.files.localFile =
        writeLocal(QStringLiteral("image.jpg"), patternBytes(8 * 1024 * 1024, 7));
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    ftp.setStallTimeout(1);
    // Stays empty if the timer never fires during the upload, which the comparison below then
    // tells apart from any returned error.
    std::optional<FtpError> nested;
    // Fires 100 ms into an upload that needs at least the 1 s stall timeout to give up, so the
    // logon is called from within the running upload.
    QTimer::singleShot(100, this, [&] { nested = ftp.logon(fixture.account); });
    QVERIFY(ftp.upload(fixture.files) != FtpError::None); // the server takes nothing
    QCOMPARE(nested, std::optional<FtpError>(FtpError::Busy));
  }

  void logoffSendsQuitAndTheNextLogonStartsAfresh() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    ftp.logoff();
    // Counted right after logoff returns, so QUIT must have reached the server by then.
    QCOMPARE(server.count(QStringLiteral("QUIT")), 1);
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    QCOMPARE(server.count(QStringLiteral("USER")), 2);
  }

  void aMissingLocalFileIsReported() {
    ServerAndControl fixture;
    QVERIFY(fixture.started);
    FtpTestServer& server = fixture.server;
    CurlFtpControl& ftp = fixture.ftp;
    QCOMPARE(ftp.logon(fixture.account), FtpError::None);
    fixture.files.localFile = Local.filePath(QStringLiteral("missing.jpg"));
    QCOMPARE(ftp.upload(fixture.files), FtpError::LocalFileError);
    // The local file must be opened before STOR goes out; otherwise the server could be left with
    // an empty picture.
    QCOMPARE(server.count(QStringLiteral("STOR")), 0);
  }
};

// Runs the tests under a QCoreApplication: the timers and the control get an event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestFtpCurlControl)
#include "test_ftp_curl_control.moc"
