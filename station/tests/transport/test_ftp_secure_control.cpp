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
using vantelo::FtpError;
using vantelo::FtpProtocol;
using vantelo::FtpUpload;
using namespace vantelo::test;

namespace {

// Logs a CurlFtpControl on to a live server, uploads through it and judges the outcome by the
// server's own directory as well as by the returned FtpError. A ServerSession bundles the server,
// the account, the files and the control for one test. setImage writes the local picture and
// points the session's files at it, so it comes before each upload. The refusal tests go on to
// upload after the failed logon, or count the commands the server saw, to prove that nothing got
// through. Tests whose server needs root skip where it cannot run.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A picture of a 4K camera's size: bytes no pattern repeats in, so that a chunk lost, doubled
/// or sent twice over the data connection cannot go unseen, starting and ending as a JPEG does.
QByteArray largePicture() {
  QByteArray bytes(qsizetype{4} * 1024 * 1024, '\0');
  // The fixed seed gives the same picture on every run, so a failed comparison can be repeated.
  QRandomGenerator random(24);
  // fillRange counts in 32-bit words: 4194304 bytes make 1048576 of them with no remainder, so no
  // zero tail is left.
  random.fillRange(reinterpret_cast<quint32*>(bytes.data()),
                   bytes.size() / static_cast<qsizetype>(sizeof(quint32)));
  // The markers go in after the fill, which would overwrite them.
  bytes[0] = '\xff';
  bytes[1] = '\xd8';
  bytes[bytes.size() - 2] = '\xff';
  bytes[bytes.size() - 1] = '\xd9';
  return bytes;
}

/// The names in a server's directory, hidden ones included.
QStringList namesIn(const QString& directory) {
  // Hidden files count because an upload published by a rename may leave a temporary name behind,
  // and that name may start with a dot.
  return QDir(directory).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestFtpSecureControl : public QObject {
  Q_OBJECT

private:
  // Shared by all tests of the class: each picture overwrites the image.jpg of the one before.
  QTemporaryDir Local;

  /// Writes `bytes` as the image to upload and names it in `files`.
  void setImage(FtpUpload& files, const QByteArray& bytes) {
    files.localFile = Local.filePath(QStringLiteral("image.jpg"));
    QFile file(files.localFile);
    // Without truncation a 1024-byte picture would keep the tail of a 20 KiB one written earlier.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QFile may hold the bytes in its buffer until its destructor closes it on return, so the
    // picture is whole on disk before the caller uploads it.
    file.write(bytes);
  }

  // Two pictures in turn, so that the second replaces the first whole on the kept connection.
  template <typename Server> void uploadLargePictures(ServerSession<Server>& session, bool atomic) {
    QVERIFY(session.started);
    CurlFtpControl& ftp = session.ftp;
    session.files.atomic = atomic;
    // The only logon: both rounds below run on it.
    QCOMPARE(ftp.logon(session.account), FtpError::None);
    QByteArray image = largePicture();
    for (int round = 0; round < 2; ++round) {
      // The byte at offset 2097152 is 0 in the first round and 1 in the second. A first picture
      // left in place has the right size but fails the byte comparison.
      image[image.size() / 2] = static_cast<char>(round);
      setImage(session.files, image);
      QCOMPARE(ftp.upload(session.files), FtpError::None);
      const QByteArray remote = readAll(session.server.filePath(session.files.remoteFile));
      // The sizes come first, so that a cut or doubled transfer reports both lengths; the
      // comparison after it only says equal or not.
      QCOMPARE(remote.size(), image.size());
      QVERIFY(remote == image);
    }
    // The published name must be the only one left, which also shows that no temporary file
    // outlived its rename.
    QCOMPARE(namesIn(session.server.rootPath()), QStringList{session.files.remoteFile});
  }

private slots:
  void ftpsUploadsToAVerifiedServer_data() {
    QTest::addColumn<VsftpdTestServer::Tls>("tls");
    // Explicit FTPS starts in plain text and switches to TLS on command; implicit FTPS speaks TLS
    // from the first byte.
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
    session.files.atomic = true;
    QCOMPARE(ftp.logon(session.account), FtpError::None);
    // The second picture meets a file already published under the name, so its rename has to
    // replace one.
    for (const char fill : {'a', 'b'}) {
      const QByteArray image(qsizetype{20} * 1024, fill);
      setImage(session.files, image);
      QCOMPARE(ftp.upload(session.files), FtpError::None);
      QCOMPARE(readAll(server.filePath(session.files.remoteFile)), image);
    }
    QCOMPARE(namesIn(server.rootPath()), QStringList{session.files.remoteFile});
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
    // Both rows trust a CA that does not vouch for this server, so verify alone decides the
    // result.
    session.account.caFile = server.certificates().otherCaFile();
    session.account.verify = verify;
    setImage(session.files, QByteArray(1024, 'c'));
    QCOMPARE(ftp.logon(session.account), error);
    // A refused logon must carry over: the upload reports the same error instead of sending the
    // picture anyway.
    QCOMPARE(ftp.upload(session.files), error);
    // The file may exist only in the row that expects None.
    QCOMPARE(QFile::exists(server.filePath(session.files.remoteFile)), error == FtpError::None);
    QVERIFY(!ftp.lastErrorDescription().contains(session.account.password));
  }

  void ftpsIsRefusedByAServerWithoutTlsBeforeThePasswordGoes() {
    ServerSession<FtpTestServer> session;
    QVERIFY(session.started);
    const FtpTestServer& server = session.server;
    CurlFtpControl& ftp = session.ftp;
    session.account.protocol = FtpProtocol::Ftps;
    QCOMPARE(ftp.logon(session.account), FtpError::TlsFailed);
    // Proves that the control reached the server and asked for TLS; otherwise the two zero counts
    // below would also hold for a connection that never came about.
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
      session.account.keyFile = server.userKeyFile();
      // With no password left, only the key can log the user on.
      session.account.password.clear();
    }
    session.files.atomic = true;
    QCOMPARE(ftp.logon(session.account), FtpError::None);
    // The first picture finds no published file, while the second and third must each replace one.
    // That gives the note counted below a chance to appear twice.
    for (const char fill : {'a', 'b', 'c'}) {
      const QByteArray image(qsizetype{20} * 1024, fill);
      setImage(session.files, image);
      QCOMPARE(ftp.upload(session.files), FtpError::None);
      QCOMPARE(readAll(server.filePath(session.files.remoteFile)), image);
    }
    QCOMPARE(namesIn(server.rootPath()), QStringList{session.files.remoteFile});
    // OpenSSH's SFTP server renames over no file: the control learns it once.
    QCOMPARE(ftp.takeNotes().size(), 1);
    QCOMPARE(ftp.remove(session.files.remoteFile), FtpError::None);
    QVERIFY(!QFile::exists(server.filePath(session.files.remoteFile)));
    // Removing a name that is already gone is reported as refused, not as success.
    QCOMPARE(ftp.remove(session.files.remoteFile), FtpError::RemoteRefused);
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
    // The server type is a template argument, so the protocol is turned into a type here. The FTP
    // branch needs no root and therefore no skip.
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
    // No test writes empty_known_hosts, so that row knows no host at all; the other row knows this
    // host by a different key.
    session.account.knownHosts = changed ? server.changedKnownHostsFile()
                                         : Local.filePath(QStringLiteral("empty_known_hosts"));
    setImage(session.files, QByteArray(1024, 'k'));
    QCOMPARE(ftp.logon(session.account), FtpError::HostKeyRejected);
    // The wording tells the user which of the two cases it is. Both arguments are filled in by one
    // arg call, so a percent sign in the host or path is not taken for a placeholder.
    const QString expected = changed ? QStringLiteral("host key of %1 does not match the one in %2")
                                     : QStringLiteral("host key of %1 is not in %2");
    QCOMPARE(ftp.lastErrorDescription(),
             expected.arg(server.remoteHost(), session.account.knownHosts));
    QCOMPARE(ftp.upload(session.files), FtpError::HostKeyRejected);
    QVERIFY(!QFile::exists(server.filePath(session.files.remoteFile)));
  }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFtpSecureControl)
#include "test_ftp_secure_control.moc"
