#include "ftp_test_server.h"
#include "station/platform/ftp_curl_control.h"
#include "station/platform/ftp_url.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

using vantelo::CurlFtpControl;
using vantelo::FtpAction;
using vantelo::FtpError;
using vantelo::test::FtpTestServer;

namespace {

QByteArray patternBytes(int size, int seed) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
  }
  return bytes;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFtpCurlControl : public QObject {
  Q_OBJECT

private:
  QTemporaryDir Local;

  QString writeLocal(const QString& name, const QByteArray& bytes) {
    const QString path = Local.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      return {};
    }
    return path;
  }

  void configure(CurlFtpControl& ftp, const FtpTestServer& server) {
    ftp.RemoteHost = server.remoteHost();
    ftp.User = QString::fromLatin1(FtpTestServer::kUser);
    ftp.Password = QString::fromLatin1(FtpTestServer::kPassword);
    ftp.RemoteFile = QStringLiteral("webcam.jpg");
  }

private slots:
  void urlsFromHostAndFile_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directoryUrl");
    QTest::addColumn<QString>("fileUrl");
    QTest::newRow("host") << "ftp.example.org"
                          << "cam.jpg"
                          << "ftp://ftp.example.org/"
                          << "ftp://ftp.example.org/cam.jpg";
    QTest::newRow("host:port") << " 127.0.0.1:2121 "
                               << "cam.jpg"
                               << "ftp://127.0.0.1:2121/"
                               << "ftp://127.0.0.1:2121/cam.jpg";
    QTest::newRow("v6 with port") << "[::1]:21"
                                  << "a b.jpg"
                                  << "ftp://[::1]:21/"
                                  << "ftp://[::1]:21/a%20b.jpg";
    QTest::newRow("url characters in the name") << "h"
                                                << "x#y?z%.jpg"
                                                << "ftp://h/"
                                                << "ftp://h/x%23y%3Fz%25.jpg";
    QTest::newRow("empty host") << ""
                                << "cam.jpg"
                                << ""
                                << "";
    QTest::newRow("blank host") << "   "
                                << "cam.jpg"
                                << ""
                                << "";
    QTest::newRow("credentials in host") << "user:pw@host"
                                         << "cam.jpg"
                                         << ""
                                         << "";
    QTest::newRow("path in host") << "host/dir"
                                  << "cam.jpg"
                                  << ""
                                  << "";
    QTest::newRow("port out of range") << "host:70000"
                                       << "cam.jpg"
                                       << ""
                                       << "";
    QTest::newRow("port not a number") << "host:ftp"
                                       << "cam.jpg"
                                       << ""
                                       << "";
    QTest::newRow("line break in the name") << "host"
                                            << "a.jpg\r\nDELE b"
                                            << "ftp://host/"
                                            << "";
    QTest::newRow("empty name") << "host"
                                << ""
                                << "ftp://host/"
                                << "";
  }

  void urlsFromHostAndFile() {
    QFETCH(QString, host);
    QFETCH(QString, file);
    QFETCH(QString, directoryUrl);
    QFETCH(QString, fileUrl);
    const auto text = [](const std::optional<std::string>& url) {
      return url ? QString::fromStdString(*url) : QString();
    };
    QCOMPARE(text(vantelo::ftpDirectoryUrl(host)), directoryUrl);
    QCOMPARE(text(vantelo::ftpFileUrl(host, file)), fileUrl);
  }

  void uploadsAreByteIdenticalAndReuseTheLogon() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    QCOMPARE(server.count(QStringLiteral("USER")), 1);

    for (int seed = 1; seed <= 2; ++seed) {
      const QByteArray image = patternBytes(100 * 1024 + seed, seed);
      ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), image);
      QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
      QCOMPARE(readAll(server.filePath(QStringLiteral("webcam.jpg"))), image);
    }
    QCOMPARE(server.count(QStringLiteral("USER")), 1);
    QCOMPARE(server.count(QStringLiteral("TYPE")), 1); // binary: "TYPE I"
    QVERIFY(server.commands().contains(QStringLiteral("TYPE I")));
    QCOMPARE(server.count(QStringLiteral("PASV")) + server.count(QStringLiteral("EPSV")), 2);
  }

  void deleteReportsAMissingFileAndKeepsTheConnection() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    QCOMPARE(ftp.setAction(FtpAction::DeleteFile), FtpError::RemoteRefused);
    QVERIFY(!ftp.lastErrorDescription().isEmpty());

    ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(10 * 1024, 3));
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
    QVERIFY(ftp.lastErrorDescription().isEmpty());
    QVERIFY(QFile::exists(server.filePath(QStringLiteral("webcam.jpg"))));
    QCOMPARE(ftp.setAction(FtpAction::DeleteFile), FtpError::None);
    QVERIFY(!QFile::exists(server.filePath(QStringLiteral("webcam.jpg"))));
    QCOMPARE(server.count(QStringLiteral("USER")), 1);
  }

  void aNameThatWouldSmuggleACommandIsRefusedUnsent() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    ftp.RemoteFile = QStringLiteral("a.jpg\r\nRMD /");
    QCOMPARE(ftp.setAction(FtpAction::DeleteFile), FtpError::RemoteRefused);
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
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    if (host.isEmpty()) {
      ftp.RemoteHost.clear();
    }
    ftp.Password = password;
    if (!serverUp) {
      server.stop();
    }
    QCOMPARE(ftp.setAction(FtpAction::Logon), error);
    QCOMPARE(ftp.lastError(), error);
    QVERIFY(!ftp.lastErrorDescription().isEmpty());
    QVERIFY(!ftp.lastErrorDescription().contains(password));
  }

  void aRestartedServerIsLoggedOnAgainByTheNextAction() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(10 * 1024, 4));
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    const int port = server.port();
    server.stop();
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::ConnectFailed);

    FtpTestServer restarted;
    QVERIFY(restarted.start(port));
    const QByteArray image = patternBytes(10 * 1024, 5);
    ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), image);
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
    QCOMPARE(readAll(restarted.filePath(QStringLiteral("webcam.jpg"))), image);
    QCOMPARE(restarted.count(QStringLiteral("USER")), 1);
  }

  void aStalledUploadEndsAfterTheStallTimeoutWhileEventsAreServed() {
    FtpTestServer server;
    QVERIFY(server.start(0, 4096));
    CurlFtpControl ftp;
    ftp.setStallTimeout(2);
    configure(ftp, server);
    ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(8 * 1024 * 1024, 6));
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);

    int served = 0;
    QTimer consumer;
    connect(&consumer, &QTimer::timeout, this, [&served] { ++served; });
    consumer.start(50);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::Timeout);
    QVERIFY2(clock.elapsed() < 20000, "the stall timeout did not end the upload");
    QVERIFY(served >= 10);
  }

  void anActionWhileAnotherRunsIsRefused() {
    FtpTestServer server;
    QVERIFY(server.start(0, 0));
    CurlFtpControl ftp;
    ftp.setStallTimeout(1);
    configure(ftp, server);
    ftp.LocalFile = writeLocal(QStringLiteral("image.jpg"), patternBytes(8 * 1024 * 1024, 7));
    std::optional<FtpError> nested;
    QTimer::singleShot(100, this, [&] { nested = ftp.setAction(FtpAction::Logon); });
    ftp.setAction(FtpAction::Upload);
    QCOMPARE(nested, std::optional<FtpError>(FtpError::Busy));
  }

  void logoffSendsQuitAndTheNextLogonStartsAfresh() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    QCOMPARE(ftp.setAction(FtpAction::Logoff), FtpError::None);
    QCOMPARE(server.count(QStringLiteral("QUIT")), 1);
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    QCOMPARE(server.count(QStringLiteral("USER")), 2);
  }

  void aMissingLocalFileIsReported() {
    FtpTestServer server;
    QVERIFY(server.start());
    CurlFtpControl ftp;
    configure(ftp, server);
    ftp.LocalFile = Local.filePath(QStringLiteral("missing.jpg"));
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::LocalFileError);
    QCOMPARE(server.count(QStringLiteral("STOR")), 0);
  }
};

QTEST_GUILESS_MAIN(TestFtpCurlControl)
#include "test_ftp_curl_control.moc"
