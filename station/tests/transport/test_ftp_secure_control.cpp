// FTPS against vsftpd and SFTP against OpenSSH's sshd, both started by the test on 127.0.0.1:
// uploads to verified servers, and the servers that must be refused.
#include "ftp_test_server.h"
#include "server_session.h"
#include "sshd_test_server.h"
#include "transport/ftp_curl_control.h"
#include "vsftpd_test_server.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using vantelo::CurlFtpControl;
using vantelo::FtpAction;
using vantelo::FtpError;
using vantelo::FtpProtocol;
using namespace vantelo::test;

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A picture of a 4K camera's size: bytes no pattern repeats in, so that a chunk lost, doubled
/// or sent twice over the data connection cannot go unseen, starting and ending as a JPEG does.
QByteArray largePicture() {
  QByteArray bytes(qsizetype{4} * 1024 * 1024, '\0');
  QRandomGenerator random(24);
  random.fillRange(reinterpret_cast<quint32*>(bytes.data()),
                   bytes.size() / static_cast<qsizetype>(sizeof(quint32)));
  bytes[0] = '\xff';
  bytes[1] = '\xd8';
  bytes[bytes.size() - 2] = '\xff';
  bytes[bytes.size() - 1] = '\xd9';
  return bytes;
}

/// The names in a server's directory, hidden ones included.
QStringList namesIn(const QString& directory) {
  return QDir(directory).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestFtpSecureControl : public QObject {
  Q_OBJECT

private:
  QTemporaryDir Local;

  /// Writes `bytes` as the image to upload and points `ftp` at it.
  void setImage(CurlFtpControl& ftp, const QByteArray& bytes) {
    ftp.LocalFile = Local.filePath(QStringLiteral("image.jpg"));
    QFile file(ftp.LocalFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  // Two pictures in turn, so that the second replaces the first whole on the kept connection.
  template <typename Server> void uploadLargePictures(ServerSession<Server>& session, bool atomic) {
    QVERIFY(session.started);
    CurlFtpControl& ftp = session.ftp;
    ftp.AtomicUpload = atomic;
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    QByteArray image = largePicture();
    for (int round = 0; round < 2; ++round) {
      image[image.size() / 2] = static_cast<char>(round);
      setImage(ftp, image);
      QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
      const QByteArray remote = readAll(session.server.filePath(ftp.RemoteFile));
      QCOMPARE(remote.size(), image.size());
      QVERIFY(remote == image);
    }
    QCOMPARE(namesIn(session.server.rootPath()), QStringList{ftp.RemoteFile});
  }

private slots:
  void ftpsUploadsToAVerifiedServer_data() {
    QTest::addColumn<VsftpdTestServer::Tls>("tls");
    QTest::newRow("explicit AUTH TLS") << VsftpdTestServer::Tls::Explicit;
    QTest::newRow("implicit") << VsftpdTestServer::Tls::Implicit;
  }

  void ftpsUploadsToAVerifiedServer() {
    QFETCH(VsftpdTestServer::Tls, tls);
    if (!VsftpdTestServer::available()) {
      QSKIP("vsftpd needs root and /usr/sbin/vsftpd");
    }
    ServerSession<VsftpdTestServer> session(tls);
    QVERIFY(session.started);
    const VsftpdTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    ftp.AtomicUpload = true;
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    for (const char fill : {'a', 'b'}) {
      const QByteArray image(qsizetype{20} * 1024, fill);
      setImage(ftp, image);
      QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
      QCOMPARE(readAll(server.filePath(ftp.RemoteFile)), image);
    }
    QCOMPARE(namesIn(server.rootPath()), QStringList{ftp.RemoteFile});
    QVERIFY(ftp.takeNotes().isEmpty()); // vsftpd renames over the published file
  }

  void ftpsChecksTheCertificate_data() {
    QTest::addColumn<bool>("verify");
    QTest::addColumn<FtpError>("error");
    QTest::newRow("verified: refused") << true << FtpError::TlsFailed;
    QTest::newRow("explicitly not verified") << false << FtpError::None;
  }

  void ftpsChecksTheCertificate() {
    QFETCH(bool, verify);
    QFETCH(FtpError, error);
    if (!VsftpdTestServer::available()) {
      QSKIP("vsftpd needs root and /usr/sbin/vsftpd");
    }
    ServerSession<VsftpdTestServer> session(VsftpdTestServer::Tls::Explicit);
    QVERIFY(session.started);
    const VsftpdTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    ftp.CAFile = server.certificates().otherCaFile();
    ftp.Verify = verify;
    setImage(ftp, QByteArray(1024, 'c'));
    QCOMPARE(ftp.setAction(FtpAction::Logon), error);
    QCOMPARE(ftp.setAction(FtpAction::Upload), error);
    QCOMPARE(QFile::exists(server.filePath(ftp.RemoteFile)), error == FtpError::None);
    QVERIFY(!ftp.lastErrorDescription().contains(ftp.Password));
  }

  void ftpsIsRefusedByAServerWithoutTlsBeforeThePasswordGoes() {
    ServerSession<FtpTestServer> session;
    QVERIFY(session.started);
    const FtpTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    ftp.Protocol = FtpProtocol::Ftps;
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::TlsFailed);
    QVERIFY(server.count(QStringLiteral("AUTH")) > 0);
    QCOMPARE(server.count(QStringLiteral("USER")), 0);
    QCOMPARE(server.count(QStringLiteral("PASS")), 0);
  }

  void sftpUploadsAndRenames_data() {
    QTest::addColumn<bool>("withKey");
    QTest::newRow("password") << false;
    QTest::newRow("key") << true;
  }

  void sftpUploadsAndRenames() {
    QFETCH(bool, withKey);
    if (!SshdTestServer::available()) {
      QSKIP("sshd needs root and /usr/sbin/sshd");
    }
    ServerSession<SshdTestServer> session;
    QVERIFY(session.started);
    const SshdTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    if (withKey) {
      ftp.KeyFile = server.userKeyFile();
      ftp.Password.clear();
    }
    ftp.AtomicUpload = true;
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::None);
    for (const char fill : {'a', 'b', 'c'}) {
      const QByteArray image(qsizetype{20} * 1024, fill);
      setImage(ftp, image);
      QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::None);
      QCOMPARE(readAll(server.filePath(ftp.RemoteFile)), image);
    }
    QCOMPARE(namesIn(server.rootPath()), QStringList{ftp.RemoteFile});
    // OpenSSH's SFTP server renames over no file: the control learns it once.
    QCOMPARE(ftp.takeNotes().size(), 1);
    QCOMPARE(ftp.setAction(FtpAction::DeleteFile), FtpError::None);
    QVERIFY(!QFile::exists(server.filePath(ftp.RemoteFile)));
    QCOMPARE(ftp.setAction(FtpAction::DeleteFile), FtpError::RemoteRefused);
  }

  void aFourMegabytePictureArrivesWhole_data() {
    QTest::addColumn<FtpProtocol>("protocol");
    QTest::addColumn<bool>("atomic");
    QTest::newRow("FTP in place") << FtpProtocol::Ftp << false;
    QTest::newRow("FTP published by a rename") << FtpProtocol::Ftp << true;
    QTest::newRow("SFTP published by a rename") << FtpProtocol::Sftp << true;
  }

  void aFourMegabytePictureArrivesWhole() {
    QFETCH(FtpProtocol, protocol);
    QFETCH(bool, atomic);
    if (protocol == FtpProtocol::Ftp) {
      ServerSession<FtpTestServer> session;
      uploadLargePictures(session, atomic);
      return;
    }
    if (!SshdTestServer::available()) {
      QSKIP("sshd needs root and /usr/sbin/sshd");
    }
    ServerSession<SshdTestServer> session;
    uploadLargePictures(session, atomic);
    (void)session.ftp.takeNotes();
  }

  void sftpRefusesAHostKeyItDoesNotKnow_data() {
    QTest::addColumn<bool>("changed");
    QTest::newRow("unknown") << false;
    QTest::newRow("changed") << true;
  }

  void sftpRefusesAHostKeyItDoesNotKnow() {
    QFETCH(bool, changed);
    if (!SshdTestServer::available()) {
      QSKIP("sshd needs root and /usr/sbin/sshd");
    }
    ServerSession<SshdTestServer> session;
    QVERIFY(session.started);
    const SshdTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    ftp.KnownHosts = changed ? server.changedKnownHostsFile()
                             : Local.filePath(QStringLiteral("empty_known_hosts"));
    setImage(ftp, QByteArray(1024, 'k'));
    QCOMPARE(ftp.setAction(FtpAction::Logon), FtpError::HostKeyRejected);
    const QString expected = changed ? QStringLiteral("host key of %1 does not match the one in %2")
                                     : QStringLiteral("host key of %1 is not in %2");
    QCOMPARE(ftp.lastErrorDescription(), expected.arg(server.remoteHost(), ftp.KnownHosts));
    QCOMPARE(ftp.setAction(FtpAction::Upload), FtpError::HostKeyRejected);
    QVERIFY(!QFile::exists(server.filePath(ftp.RemoteFile)));
  }
};

QTEST_GUILESS_MAIN(TestFtpSecureControl)
#include "test_ftp_secure_control.moc"
