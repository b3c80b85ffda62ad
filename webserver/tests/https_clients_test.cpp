/*
 * Runs curl, openssl and a Python script as child processes against servers living in this
 * process, and judges them by exit code, output and error text. initTestCase makes a certificate
 * and key in a temporary directory, loads them into one TLS context and starts the server that
 * most tests share. The tests for a CA-signed certificate and for logins start a server of their
 * own, so their certificate or accounts leave the shared one as it was. The tests that crowd the
 * shared server wait for its connection count to fall to 0 before they end.
 */
#include "webserver/password_hash.h"
#include "webserver/self_signed_certificate.h"
#include "webserver/tests/test_client.h"
#include "webserver/tls_context.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QString kCurl = QStringLiteral("curl");
const QString kOpenssl = QStringLiteral("openssl");

} // namespace

// The web server speaking TLS to clients that are not ours: curl and openssl s_client on
// 127.0.0.1, with a certificate the station made and one given to it.
class HttpsClientsTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this slot once before the others; if a check in it fails, no test function runs.
  void initTestCase();
  void generatedCertificateIsPrivateAndNamesTheHost();
  void curlFetchesFilesAndTheIndex();
  void curlTrustsOnlyTheCertificateGiven();
  // A slot ending in _data fills a table, and the slot of the same name without the suffix runs
  // once per row.
  void badCertificatesAndKeysAreRefused_data();
  void badCertificatesAndKeysAreRefused();
  void onlyTls12And13AreSpoken_data();
  void onlyTls12And13AreSpoken();
  void sessionsResume_data();
  void sessionsResume();
  void loginsOverTls();
  void idleHandshakesStallNobody();
  void clientsHangingUpAtAnyMomentEndNothingElse();

private:
  QStringList curlArguments(const QString& path) const;
  QString url(const QString& path) const;
  /// s_client's transcript of one exchange with the server under test.
  ClientRun sClient(const QStringList& arguments);

  // Holds the PEM files, the CA's files and the saved sessions, and is deleted with its contents
  // when the test object goes.
  QTemporaryDir keys_;
  QString certificate_;
  QString key_;
  std::shared_ptr<const TlsContext> tls_;
  std::unique_ptr<TestServer> server_;
};

void HttpsClientsTest::initTestCase() {
  // A thousand clients and their thousand accepted sockets in this one process.
  rlimit files{};
  // The soft limit is raised as far as the hard one permits, up to 4096, and is not lowered: 1024
  // with a hard limit of 524288 becomes 4096, while 8192 stays 8192.
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
  setrlimit(RLIMIT_NOFILE, &files);

  certificate_ = keys_.filePath(QStringLiteral("web-certificate.pem"));
  key_ = keys_.filePath(QStringLiteral("web-key.pem"));
  // An empty string means success; otherwise the returned text shows up in the failure message.
  QCOMPARE(makeSelfSignedCertificate(certificate_, key_, {QStringLiteral("station.test")}),
           QString());
  TlsContext::Loaded loaded = TlsContext::load(certificate_, key_);
  QCOMPARE(loaded.error, QString());
  tls_ = loaded.context;
  ListenerLimits limits;
  // Short enough for idleHandshakesStallNobody to see the cut within its 5 s wait, and longer than
  // the 900 ms it grants another client.
  limits.handshakeTimeout = 1s;
  server_ = std::make_unique<TestServer>(limits);
  server_->listener.setTls(tls_);
  writeFile(server_->path("pic.jpg"), "a picture");
  // 307323 bytes, which is not a whole number of 16 KiB TLS records, so the end of the file cannot
  // fall on a full record.
  writeFile(server_->path("big/clip.bin"), patternBytes(qsizetype{300} * 1024 + 123));
}

QString HttpsClientsTest::url(const QString& path) const {
  // The host is an IP address, so clients check it against the certificate's IP entry and not its
  // DNS names.
  return QStringLiteral("https://127.0.0.1:%1%2").arg(server_->port).arg(path);
}

QStringList HttpsClientsTest::curlArguments(const QString& path) const {
  // -sS hides the progress meter but keeps error messages, so tests can expect empty error output.
  // --noproxy "*" stops proxy settings in the environment from diverting the request.
  return {"-sS", "--noproxy", "*", "--cacert", certificate_, url(path)};
}

ClientRun HttpsClientsTest::sClient(const QStringList& arguments) {
  // -verify_return_error turns a certificate that fails verification into a failed run. -ign_eof
  // keeps s_client reading after its input ends, so the reply, and the session tickets that TLS
  // 1.3 sends after the handshake, still arrive. The HTTP/1.0 request asks for no keep-alive, so
  // the run ends when the server closes.
  return runClient(kOpenssl,
                   QStringList{"s_client", "-connect",
                               QStringLiteral("127.0.0.1:%1").arg(server_->port), "-CAfile",
                               certificate_, "-verify_return_error", "-ign_eof"} +
                       arguments,
                   "HEAD /pic.jpg HTTP/1.0\r\n\r\n");
}

void HttpsClientsTest::generatedCertificateIsPrivateAndNamesTheHost() {
  // The comparison is exact, so a single group or other bit on the key file fails it. Qt reports
  // the owner's rights twice, as Owner and as User, hence four flags for mode 0600.
  QCOMPARE(QFileInfo(key_).permissions(),
           QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  const ClientRun text = runClient(kOpenssl, {"x509", "-in", certificate_, "-noout", "-text",
                                              "-fingerprint", "-sha256"});
  QCOMPARE(text.exitCode, 0);
  QVERIFY(text.output.contains("DNS:station.test, DNS:localhost, IP Address:127.0.0.1"));
  QVERIFY(text.output.contains("TLS Web Server Authentication"));
  // fingerprint() has to match openssl's notation exactly, upper-case hex pairs with colons
  // between them.
  QVERIFY(text.output.contains("sha256 Fingerprint=" + tls_->fingerprint().toLatin1()));
}

void HttpsClientsTest::curlFetchesFilesAndTheIndex() {
  const ClientRun picture = runClient(kCurl, curlArguments(QStringLiteral("/pic.jpg")));
  QCOMPARE(picture.errors, QByteArray());
  QCOMPARE(picture.output, QByteArray("a picture"));
  // Larger than the send buffer: read from the file record by record.
  const ClientRun large = runClient(kCurl, curlArguments(QStringLiteral("/big/clip.bin")));
  // The size is compared first, so the pattern built next has the length that was written. QVERIFY
  // then keeps a mismatch from printing the contents.
  QCOMPARE(large.output.size(), qsizetype{300} * 1024 + 123);
  QVERIFY(large.output == patternBytes(large.output.size()));
  const ClientRun index = runClient(kCurl, curlArguments(QStringLiteral("/")));
  QVERIFY(index.output.contains("href=\"big/\""));
  // A directory without its "/" is sent to the same scheme.
  const ClientRun redirect = runClient(
      kCurl, curlArguments(QStringLiteral("/big")) + QStringList{"-o", "/dev/null", "-w",
                                                                 "%{redirect_url}"});
  // curl does not follow redirects unless told to, and the body goes to /dev/null, so the output
  // is just the absolute address it was sent to.
  QCOMPARE(redirect.output,
           QStringLiteral("https://127.0.0.1:%1/big/").arg(server_->port).toLatin1());
}

void HttpsClientsTest::curlTrustsOnlyTheCertificateGiven() {
  // Both sources of trusted roots are replaced by empty ones, so verification has nothing to build
  // on. The output must be empty too: no part of the file may arrive before the certificate is
  // accepted.
  const ClientRun untrusted = runClient(
      kCurl, {"-sS", "--noproxy", "*", "--capath", "/nonexistent", "--cacert", "/dev/null",
              url(QStringLiteral("/pic.jpg"))});
  QVERIFY(untrusted.exitCode != 0);
  QVERIFY(untrusted.output.isEmpty());
  // A certificate a CA of the test signed, as a user brings one.
  const QString ca = keys_.filePath(QStringLiteral("ca.pem"));
  const QString caKey = keys_.filePath(QStringLiteral("ca.key"));
  const QString given = keys_.filePath(QStringLiteral("given.pem"));
  const QString givenKey = keys_.filePath(QStringLiteral("given.key"));
  const QString request = keys_.filePath(QStringLiteral("given.csr"));
  const QString extensions = keys_.filePath(QStringLiteral("ext.cnf"));
  // openssl x509 -req does not copy extensions from the request by default, so the address is
  // supplied through this file when the certificate is signed.
  writeFile(extensions, "subjectAltName=IP:127.0.0.1\n");
  // The order matters: the last step signs the second step's request with the first step's CA and
  // key. -nodes leaves the keys unencrypted, so nothing prompts for a passphrase.
  for (const QStringList& step : {
           QStringList{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out",
                       ca, "-days", "2", "-subj", "/CN=Test CA"},
           QStringList{"req", "-newkey", "rsa:2048", "-nodes", "-keyout", givenKey, "-out",
                       request, "-subj", "/CN=127.0.0.1"},
           QStringList{"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey,
                       "-CAcreateserial", "-out", given, "-days", "2", "-extfile", extensions},
       }) {
    QCOMPARE(runClient(kOpenssl, step).exitCode, 0);
  }
  TlsContext::Loaded loaded = TlsContext::load(given, givenKey);
  QCOMPARE(loaded.error, QString());
  TestServer server;
  server.listener.setTls(loaded.context);
  writeFile(server.path("pic.jpg"), "given");
  const ClientRun fetched = runClient(
      kCurl, {"-sS", "--noproxy", "*", "--cacert", ca,
              QStringLiteral("https://127.0.0.1:%1/pic.jpg").arg(server.port)});
  QCOMPARE(fetched.errors, QByteArray());
  QCOMPARE(fetched.output, QByteArray("given"));
  // RSA keys take the RSA suites of TLS 1.2.
  const ClientRun rsa = runClient(
      kCurl, {"-sS", "--noproxy", "*", "--cacert", ca, "--tls-max", "1.2", "-o", "/dev/null",
              QStringLiteral("https://127.0.0.1:%1/pic.jpg").arg(server.port)});
  // TLS 1.3 suites do not name the key type but those of 1.2 do, so the cap at 1.2 makes the
  // handshake depend on a suite that fits an RSA key.
  QCOMPARE(rsa.exitCode, 0);
}

void HttpsClientsTest::badCertificatesAndKeysAreRefused_data() {
  QTest::addColumn<QString>("certificate");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("error");
  // %1 stands for the temporary directory. The texts ending in "load: " are prefixes, since the
  // reason that follows comes from the load itself.
  QTest::newRow("no certificate file") << "missing.pem" << "web-key.pem"
                                       << "The web server's certificate %1/missing.pem does not "
                                          "load: ";
  QTest::newRow("not a certificate") << "garbage.pem" << "web-key.pem"
                                     << "The web server's certificate %1/garbage.pem does not "
                                        "load: ";
  QTest::newRow("no key file") << "web-certificate.pem" << "missing.pem"
                               << "The web server's key %1/missing.pem does not load: ";
  QTest::newRow("another key") << "web-certificate.pem" << "other-key.pem"
                               << "The web server's key %1/other-key.pem does not match its "
                                  "certificate %1/web-certificate.pem.";
}

void HttpsClientsTest::badCertificatesAndKeysAreRefused() {
  QFETCH(QString, certificate);
  QFETCH(QString, key);
  QFETCH(QString, error);
  // The opening line is there but the closing one is missing, so this looks like PEM without being
  // readable as a certificate.
  writeFile(keys_.filePath(QStringLiteral("garbage.pem")), "-----BEGIN CERTIFICATE-----\nAAAA\n");
  // This body runs once per row, so the second key pair is made on the first row and reused by the
  // rest.
  if (!QFileInfo::exists(keys_.filePath(QStringLiteral("other-key.pem")))) {
    QCOMPARE(makeSelfSignedCertificate(keys_.filePath(QStringLiteral("other.pem")),
                                       keys_.filePath(QStringLiteral("other-key.pem")), {}),
             QString());
  }
  const TlsContext::Loaded loaded =
      TlsContext::load(keys_.filePath(certificate), keys_.filePath(key));
  QVERIFY(!loaded.context);
  // arg() replaces both %1 in the mismatch text, so that row expects the directory before the key
  // name and before the certificate name.
  QVERIFY2(loaded.error.startsWith(error.arg(keys_.path())), qPrintable(loaded.error));
}

void HttpsClientsTest::onlyTls12And13AreSpoken_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<bool>("spoken");
  QTest::newRow("TLS 1.0") << "-tls1" << false;
  QTest::newRow("TLS 1.1") << "-tls1_1" << false;
  QTest::newRow("TLS 1.2") << "-tls1_2" << true;
  QTest::newRow("TLS 1.3") << "-tls1_3" << true;
}

void HttpsClientsTest::onlyTls12And13AreSpoken() {
  QFETCH(QString, protocol);
  QFETCH(bool, spoken);
  // The client's own floor lowered, so that the refusal is the server's.
  const ClientRun run = sClient({protocol, "-cipher", "DEFAULT@SECLEVEL=0"});
  if (spoken) {
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.output.contains("HTTP/1.0 200 OK"));
    QVERIFY(run.output.contains("Verify return code: 0 (ok)"));
  } else {
    QVERIFY(run.exitCode != 0);
    // The alert is sent by the peer, so finding it proves that the server refused and that the
    // client did not give up by itself.
    QVERIFY2(run.errors.contains("alert protocol version"), run.errors.constData());
  }
}

void HttpsClientsTest::sessionsResume_data() {
  QTest::addColumn<QString>("protocol");
  QTest::newRow("TLS 1.2") << "-tls1_2";
  QTest::newRow("TLS 1.3") << "-tls1_3";
}

void HttpsClientsTest::sessionsResume() {
  QFETCH(QString, protocol);
  // One file per protocol, such as session-tls1_2, so a row cannot pick up the other's session.
  // The two runs are separate processes, and this file is all that links them.
  const QString session = keys_.filePath(QStringLiteral("session") + protocol);
  const ClientRun first = sClient({protocol, "-sess_out", session});
  QCOMPARE(first.exitCode, 0);
  // The text stops after "TLSv1." so that it fits both the 1.2 and the 1.3 row.
  QVERIFY(first.output.contains("New, TLSv1."));
  const ClientRun second = sClient({protocol, "-sess_in", session});
  QCOMPARE(second.exitCode, 0);
  QVERIFY2(second.output.contains("Reused, TLSv1."), second.output.constData());
  QVERIFY(second.output.contains("HTTP/1.0 200 OK"));
}

void HttpsClientsTest::loginsOverTls() {
  ListenerLimits limits;
  TestServer server(limits);
  server.listener.setTls(tls_);
  // Accounts are set on this server alone; the shared one must go on answering curl without a
  // login.
  server.handler.login().setAccounts({{"ann", hashPassword("s3cret", 10)}});
  writeFile(server.path("pic.jpg"), "guarded");
  const QString pictureUrl = QStringLiteral("https://127.0.0.1:%1/pic.jpg").arg(server.port);
  // -w appends a bar and the status after the body, as in "guarded|200"; right(4) then picks out
  // the status whatever the error page says.
  const auto curl = [&](const QStringList& login) {
    return runClient(kCurl, QStringList{"-sS", "--noproxy", "*", "--cacert", certificate_, "-w",
                                        "|%{http_code}", pictureUrl} +
                                login);
  };
  QCOMPARE(curl({}).output.right(4), QByteArray("|401"));
  QCOMPARE(curl({"-u", "ann:s3cret"}).output, QByteArray("guarded|200"));
  // All five wrong guesses, the fifth included, still get 401. The next request gets 429 although
  // its password is right, so the limit is tested before the login can succeed.
  for (int guess = 0; guess < 5; ++guess) {
    QCOMPARE(curl({"-u", "ann:guess"}).output.right(4), QByteArray("|401"));
  }
  QCOMPARE(curl({"-u", "ann:s3cret"}).output.right(4), QByteArray("|429"));
}

void HttpsClientsTest::idleHandshakesStallNobody() {
  // Connections that begin a handshake and never go on, far more than one address may hold.
  std::vector<std::unique_ptr<RawClient>> idle;
  // The vector keeps the clients open until the function returns, so the final fall to 0
  // connections is the server's doing and not theirs.
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<RawClient>(server_->port));
    // The first three bytes of a TLS handshake record, without the two length bytes, so the server
    // cannot even tell how much to wait for.
    idle.back()->send(QByteArray::fromHex("160301"));
  }
  QTRY_VERIFY(server_->listener.connectionCount() > 0);
  QVERIFY(server_->listener.connectionCount() <= kMostConnectionsPerAddress);
  // Another address is served at once.
  QElapsedTimer served;
  served.start();
  const ClientRun other = runClient(
      kCurl, {"-sS", "--noproxy", "*", "--interface", "127.0.0.2", "--cacert", certificate_,
              url(QStringLiteral("/pic.jpg"))});
  QCOMPARE(other.errors, QByteArray());
  QCOMPARE(other.output, QByteArray("a picture"));
  // Kept under the 1 s handshake time-out, so an answer that had to wait out a full time-out does
  // not pass.
  QVERIFY(served.elapsed() < 900);
  // Every idle one is cut at the handshake time-out, and its slot is free again.
  QTRY_COMPARE_WITH_TIMEOUT(server_->listener.connectionCount(), 0, 5000);
}

void HttpsClientsTest::clientsHangingUpAtAnyMomentEndNothingElse() {
  // A TLS call that writes to a connection its client has left raised SIGPIPE, which ended the
  // whole process: a close alert after the client had gone, an alert after a broken record.
  const ClientRun hangups =
      runClient(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(VANTELO_TLS_HANGUPS), QString::number(server_->port),
                 QStringLiteral("/big/clip.bin"), QStringLiteral("20")},
                {}, 120s);
  // "done" with no error text shows that the script ran to its end. The fetch after it shows that
  // the server still answers, and the count of 0 that no abandoned connection kept its slot.
  QCOMPARE(hangups.errors, QByteArray());
  QCOMPARE(hangups.output, QByteArray("done\n"));
  const ClientRun picture = runClient(kCurl, curlArguments(QStringLiteral("/pic.jpg")));
  QCOMPARE(picture.output, QByteArray("a picture"));
  QTRY_COMPARE_WITH_TIMEOUT(server_->listener.connectionCount(), 0, 5000);
}

// No GUI is needed, so this runs without a display. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(HttpsClientsTest)
#include "https_clients_test.moc"
