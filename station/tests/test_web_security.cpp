// The [Web] settings as the station's web server takes them: accounts only with TLS, a
// certificate of its own made once beside the settings, given certificates loaded or refused
// with their reasons, and --set-web-password writing a hash, never the password.
#include "station/web_security.h"

#include "settings/ini_settings_store.h"
#include "station/command_line.h"
#include "station/web_password_command.h"
#include "webserver/password_hash.h"
#include "webserver/self_signed_certificate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace vantelo;

namespace {

// Builds one Users entry as the settings hold it, "name:hash". The hash is real, so a row or test
// using it can only be refused for some other reason.
QString usersWith(const QByteArray& name, const QByteArray& password) {
  return QString::fromUtf8(name + ':' + hashPassword(password, 10));
}

} // namespace

class WebSecurityTest : public QObject {
  Q_OBJECT

private slots:
  void withoutKeysNothingChanges() {
    const PreparedWebSecurity prepared = prepareWebSecurity({}, {});
    QCOMPARE(prepared.failure, QString());
    QVERIFY(!prepared.tls);
    QVERIFY(prepared.accounts.empty());
    // Qt Test runs the slots in the order they are declared, and later ones write into dir_. This
    // check has to stay ahead of them, or it would find their files.
    QVERIFY(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
  }

  // The failure column holds the beginning of the expected text, not all of it, and %1 in it
  // stands for the path of dir_.
  void refusals_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("failure");
    // The entry is valid, so TLS being off is the one thing wrong in this row.
    QTest::newRow("users without TLS")
        << false << "" << "" << usersWith("ann", "pw")
        << "The web server does not start: [Web] Users are set while TLS is off, and passwords "
           "must not cross the network in the clear. Set TLS=True in [Web], or remove Users.";
    QTest::newRow("a password in the clear")
        << true << "" << "" << "ann:hunter2"
        << "The web server does not start: Users: the user ann has no password hash this "
           "station can check; set it with vantelo --set-web-password ann.";
    QTest::newRow("a key without its certificate")
        << true << "" << "key.pem" << ""
        << "The web server does not start: [Web] CertificateFile and KeyFile name a certificate "
           "and its key together; set both, or leave both empty for a certificate of the "
           "station's own.";
    // Neither file exists, and the certificate is the one reported. The text stops after "load: "
    // because the reason that follows comes from the loading itself.
    QTest::newRow("a certificate that is not there")
        << true << "missing.pem" << "key.pem" << ""
        << "The web server does not start: The web server's certificate %1/missing.pem does not "
           "load: ";
  }

  void refusals() {
    QFETCH(bool, tls);
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, users);
    QFETCH(QString, failure);
    // An empty name stays empty. filePath() would turn it into the directory's own path, and a key
    // left unset would then look set.
    const auto inDir = [this](const QString& name) {
      return name.isEmpty() ? name : dir_.filePath(name);
    };
    const PreparedWebSecurity prepared =
        prepareWebSecurity({tls, inDir(certificate), inDir(key), users, dir_.path()}, {});
    // replace() changes the local copy that QFETCH made, so the row itself stays as it is. On a
    // mismatch the whole failure text is printed.
    QVERIFY2(prepared.failure.startsWith(failure.replace(QLatin1String("%1"), dir_.path())),
             qPrintable(prepared.failure));
    // A refusal leaves no TLS setup behind, also in the rows that asked for TLS, so a caller
    // cannot go on with half of one.
    QVERIFY(!prepared.tls);
    // The text may name the user but must not quote the stored hash.
    QVERIFY(!prepared.failure.contains(QLatin1String("$scrypt$")));
  }

  // Three starts run over one settings directory: the first makes the pair, the second loads it,
  // and the third finds only the key. The directory is the test's own, so no file from another
  // test can pass for an earlier pair.
  void ownCertificateIsMadeOnceBesideTheSettings() {
    QTemporaryDir settings;
    const WebSecurity security{true, {}, {}, usersWith("ann", "pw"), settings.path()};
    const PreparedWebSecurity first = prepareWebSecurity(security, {QStringLiteral("cam")});
    QCOMPARE(first.failure, QString());
    QVERIFY(first.certificateMade);
    QVERIFY(first.tls);
    QCOMPARE(first.accounts.size(), std::size_t{1});
    QCOMPARE(first.certificateFile, settings.filePath(QString::fromLatin1(kOwnCertificateName)));
    // The private key must give group and others neither reading nor writing. Mode 0600 leaves
    // nothing under this mask, while 0640 would leave ReadGroup and fail.
    QCOMPARE(QFileInfo(settings.filePath(QString::fromLatin1(kOwnKeyName))).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    // 32 bytes at two digits each, with one separator between neighbours: 32 * 3 - 1 = 95
    // characters.
    QCOMPARE(first.fingerprint.size(), 32 * 3 - 1);
    // Kept: the next start serves the same certificate, which a browser already trusts.
    const PreparedWebSecurity second = prepareWebSecurity(security, {QStringLiteral("cam")});
    QVERIFY(!second.certificateMade);
    QCOMPARE(second.fingerprint, first.fingerprint);
    // A key without its certificate is no reason to make a new pair over it.
    QFile::remove(first.certificateFile);
    const PreparedWebSecurity third = prepareWebSecurity(security, {});
    QVERIFY(!third.tls);
    // The failure is one of loading, so the key left behind counted as an existing pair and not as
    // a first start.
    QVERIFY(third.failure.contains(QLatin1String("does not load")));
  }

  void givenCertificateIsServed() {
    const QString certificate = dir_.filePath(QStringLiteral("given.pem"));
    const QString key = dir_.filePath(QStringLiteral("given.key"));
    // An empty string means the pair was written. It lies in dir_, apart from the settings
    // directory, so that the last check can show that nothing was made there.
    QCOMPARE(makeSelfSignedCertificate(certificate, key, {}), QString());
    QTemporaryDir settings;
    const PreparedWebSecurity prepared =
        prepareWebSecurity({true, certificate, key, {}, settings.path()}, {});
    QCOMPARE(prepared.failure, QString());
    QCOMPARE(prepared.certificateFile, certificate);
    QVERIFY(!prepared.certificateMade);
    QVERIFY(QDir(settings.path()).entryList(QDir::Files).isEmpty());
  }

  void setWebPasswordWritesAHash() {
    const QString file = dir_.filePath(QStringLiteral("v.ini"));
    // The file starts with another user, so the test also shows that setting ann's password keeps
    // bob's entry.
    writeText(file, "[Web]\nTLS=True\nUsers=bob:" + hashPassword("b", 10) + "\n");
    CommandLine command = ParseCommandLine(
        {QStringLiteral("vantelo"), QStringLiteral("--config"), file,
         QStringLiteral("--set-web-password"), QStringLiteral("ann")});
    QCOMPARE(command.action, CommandAction::SetWebPassword);
    QCOMPARE(command.webUserName, QStringLiteral("ann"));
    // The line break ends the input and is not part of the password: the hash is checked against
    // "correct horse" without it below. The second password comes without a line break and works
    // too.
    QCOMPARE(setFrom(command, "correct horse\n"), 0);
    const IniSettingsStore store(file);
    const QString users = store.read(QStringLiteral("Web"), QStringLiteral("Users"), {});
    QVERIFY(!readText(file).contains("correct horse"));
    const WebAccounts accounts = parseWebUsers(users);
    QCOMPARE(accounts.error, QString());
    QCOMPARE(accounts.accounts.size(), std::size_t{2});
    // A new user goes behind the existing ones: bob stays at 0 and ann gets 1.
    QCOMPARE(accounts.accounts[1].name, QByteArray("ann"));
    QVERIFY(passwordMatches("correct horse", accounts.accounts[1].hash));
    // Set again: replaced where it stands.
    QCOMPARE(setFrom(command, "battery staple"), 0);
    // Reads through a new store, so the answer cannot be what the first one had read before the
    // change. The count is still 2, with ann at index 1, so no second entry was added.
    const WebAccounts again = parseWebUsers(
        IniSettingsStore(file).read(QStringLiteral("Web"), QStringLiteral("Users"), {}));
    QCOMPARE(again.accounts.size(), std::size_t{2});
    QVERIFY(passwordMatches("battery staple", again.accounts[1].hash));
    // An empty password and a name that cannot be one change nothing.
    const QByteArray before = readText(file);
    QCOMPARE(setFrom(command, "\n"), 2);
    // The colon separates name and hash in Users, so a name containing one could not be read back.
    command.webUserName = QStringLiteral("a:b");
    QCOMPARE(setFrom(command, "pw\n"), 2);
    QCOMPARE(readText(file), before);
  }

private:
  // Plays the password typed on standard input. The copy in `input` is the stream's buffer, so it
  // has to live until fclose(). Reading ends after input.size() bytes, which is how a password
  // without a line break meets the end of the input.
  static int setFrom(const CommandLine& command, QByteArray input) {
    std::FILE* stream = fmemopen(input.data(), static_cast<std::size_t>(input.size()), "r");
    const int status = SetWebPassword(command, stream);
    std::fclose(stream);
    return status;
  }
  // Replaces what the file held. It returns void because QVERIFY leaves a failing function with a
  // bare return.
  static void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  static QByteArray readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // One directory for all tests of this object, removed with it. Tests that need an empty one make
  // their own.
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(WebSecurityTest)
#include "test_web_security.moc"
