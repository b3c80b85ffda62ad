// The Station on the real library's virtual camera, without any window: it starts, runs its own
// tick and web server, tells its status as a signal, and stops with its settings saved; a save
// refused at the stop makes the exit status a failure, said at error level. Its HTTPS server takes
// a renewed certificate while it runs, and what Apply changes in [Web].
#include "station/station.h"

#include "free_web_port.h"
#include "korrin32.h"
#include "station/apply_options.h"
#include "station/options_dialog.h"
#include "station/station_log.h"
#include "station/station_web_server.h"
#include "station_fakes.h"
#include "webserver/password_hash.h"
#include "webserver/self_signed_certificate.h"
#include "webserver/tls_context.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// A station over recorders with the given stored settings, and what the test keeps of them.
struct HeadlessStation {
  // The sound setting and the image path are inserted last and so replace whatever a test passed
  // for them: no sound is played, and the picture lands in the temporary directory. The pointers
  // to the store and the message box have to be taken before the parts are moved into the station.
  explicit HeadlessStation(QMap<QString, QString> stored) {
    UseDrivers("virtual:rgb24-160x120");
    stored.insert(QStringLiteral("Settings/SoundSetting"), QStringLiteral("False"));
    stored.insert(QStringLiteral("Settings/TargetDirectoryOfImage"), image);
    RecordedParts recorded(std::move(stored));
    store = recorded.store;
    messages = recorded.messages;
    recorded.parts.programDirectory = dir.path();
    recorded.parts.settingsDirectory = dir.path();
    station = std::make_unique<Station>(std::move(recorded.parts));
  }

  // The order of the members matters. `image` is made from `dir`, so `dir` comes first, and
  // `station` comes last, so that it is destroyed before the directory it writes to is removed.
  QTemporaryDir dir;
  QString image = dir.filePath(QStringLiteral("tarnix.jpg"));
  MemoryStore* store = nullptr;
  RecordingMessageBox* messages = nullptr;
  std::unique_ptr<Station> station;
};

/// Options applied as the dialog's Apply does, after `change` to its form.
struct NoBusyPointer : OptionsWindow {
  void setBusy(bool) override {}
};
// Goes through the same steps as the dialog: fill a form from the current settings, change it,
// apply it and close it.
void ApplyForm(Station& station, const std::function<void(OptionsForm&)>& change) {
  station.applyOptions([&change](StationContext& ctx, SettingsStore& store) {
    OptionsForm form;
    // The form has to be filled before the change, so that the fields a test does not touch keep
    // the station's present values and are applied unchanged.
    OpenOptionsForm(ctx, store, form);
    change(form);
    NoBusyPointer window;
    QVERIFY(ApplyOptions(ctx, store, form, window));
    CloseOptionsForm(ctx, form);
  });
}
void ApplyPort(Station& station, quint16 port) {
  ApplyForm(station, [port](OptionsForm& form) { form.webServerPort = QString::number(port); });
}

/// The HTTP status curl gets for `url`, trusting only `certificate`, logging in with `login`
/// unless empty; "000" when it gets none, as for a certificate it does not trust.
QByteArray CurlStatus(const QString& certificate, const QString& login, const QString& url) {
  // The proxy is switched off so that a proxy set in the environment cannot come between curl and
  // the local server. The page goes to /dev/null, which leaves just the three digits of the status
  // on standard output.
  QStringList arguments{"-sS", "--noproxy", "*",  "--cacert",    certificate,
                        "-o",  "/dev/null", "-w", "%{http_code}"};
  if (!login.isEmpty()) {
    arguments << QStringLiteral("-u") << login;
  }
  QProcess process;
  process.start(QStringLiteral("curl"), arguments << url);
  // The server answers in this event loop while curl runs.
  QEventLoop running;
  QObject::connect(&process, &QProcess::finished, &running, &QEventLoop::quit);
  // Ends the wait after 20 seconds if curl hangs; the output is then most likely empty and fails
  // the caller's comparison. The loop is the timer's context, so a timer still pending is dropped
  // when this function returns.
  QTimer::singleShot(20000, &running, &QEventLoop::quit);
  // When curl could not be started there is no finished signal to end the loop, and entering it
  // would wait out the full 20 seconds.
  if (process.state() != QProcess::NotRunning) {
    running.exec();
  }
  return process.readAllStandardOutput();
}

} // namespace

// Runs whole stations, and in one test a StationWebServer alone, in the test's own event loop.
// Waits therefore have to keep that loop going, as the QTRY macros and CurlStatus do; a plain
// blocking wait would stop the station's tick and its web server too.
class StationTest : public QObject {
  Q_OBJECT

private slots:
  void runsWithoutAnyWindow() {
    const quint16 port = FreeWebPort();
    HeadlessStation headless({{"Settings/AutoStart", "True"},
                              {"Settings/CaptureRate", "1"},
                              {"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(port)}});
    Station& station = *headless.station;
    // Both spies have to be in place before start(), because the first status, " Initializing...",
    // is sent while it runs.
    QSignalSpy status(&station, &Station::statusChanged);
    QSignalSpy finished(&station, &Station::finished);
    QVERIFY(station.start());
    QVERIFY(station.tickTimer().isActive());
    QCOMPARE(status.value(0).value(0).toString(), QStringLiteral(" Initializing..."));
    QVERIFY(station.webServer() != nullptr);
    // Waiting here runs the event loop and with it the station's tick, which takes the picture.
    // The file has to exist before the browser asks for it below.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(headless.image), 10000);

    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, port);
    // The system completes a connection to a listening port by itself, so this wait succeeds
    // without the event loop. The answer does need the loop, which the next wait runs.
    QVERIFY(browser.waitForConnected(2000));
    browser.write("GET /tarnix.jpg HTTP/1.0\r\n\r\n");
    // The server closes the connection after its HTTP/1.0 answer, so the end of the connection
    // means that the whole picture has arrived.
    QTRY_VERIFY(browser.state() != QAbstractSocket::ConnectedState);
    const QByteArray picture = browser.readAll();
    QVERIFY(picture.startsWith("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg"));
    // The station's web server knows the picture as the file the station keeps rewriting.
    QVERIFY(picture.contains("\r\nCache-Control: no-cache\r\n"));

    // The station was capturing, so the toggle pauses it: the tick stops and the status says so.
    station.toggleCapture();
    QVERIFY(!station.tickTimer().isActive());
    QCOMPARE(station.state().shown.statusText.english(), QStringLiteral(" Capture disabled"));
    station.stop();
    // A second stop has to do nothing. The checks below would otherwise find two finished signals
    // or two changes of the store.
    station.stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(headless.store->changes, 1);
    QCOMPARE(headless.store->values.value(QStringLiteral("Settings/CaptureRate")),
             QStringLiteral("1"));
    QVERIFY(headless.messages->texts.isEmpty());
    QVERIFY(station.settingsNotSaved().isEmpty());
  }

  void applyMovesTheWebServerAndNamesAPortInUse() {
    HeadlessStation headless({{"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(FreeWebPort())}});
    Station& station = *headless.station;
    QVERIFY(station.start());
    const quint16 moved = FreeWebPort();
    ApplyPort(station, moved);
    // The web server is asked for again after Apply, rather than kept in a variable from before
    // it.
    QVERIFY(station.webServer() != nullptr);
    QVERIFY(station.webServer()->server().isListening());
    QCOMPARE(station.webServer()->server().listeningPort(), moved);
    QVERIFY(headless.messages->texts.isEmpty());

    QTcpServer other;
    // Holds the port on all addresses before Apply asks for it, so that the station's own attempt
    // to listen has to fail. The user is told with a single warning that names the port.
    QVERIFY(other.listen(QHostAddress::Any, FreeWebPort()));
    ApplyPort(station, other.serverPort());
    QCOMPARE(headless.messages->texts, QStringList{PortInUseMessage(other.serverPort())});
    QCOMPARE(headless.messages->icons, QList<MessageIcon>{MessageIcon::Warning});
    station.stop();
  }

  void servesHttpsWithAPasswordAndTakesWhatApplyChanges() {
    const quint16 port = FreeWebPort();
    HeadlessStation headless({{"Settings/AutoStart", "True"},
                              {"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(port)},
                              {"Web/TLS", "True"},
                              {"Web/Users", "ann:" + QString::fromLatin1(hashPassword("pw", 10))}});
    Station& station = *headless.station;
    // Expected messages have to be announced before the call that logs them, and the test fails if
    // one does not come. These two therefore also prove that a certificate was made and then used.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^Web server: made a self-signed")));
    // A SHA-256 fingerprint has 32 bytes, written as 64 hexadecimal digits with 31 colons between
    // them, which makes the 95 characters of the pattern.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral(
                             "^Web server: HTTPS with the certificate .*/"
                             "web-certificate.pem \\(SHA-256 fingerprint [0-9A-F:]{95}\\)$")));
    QVERIFY(station.start());
    QVERIFY(station.webServer()->server().speaksTls());
    // The requests below ask for this picture, so the first capture has to be finished before curl
    // can get a 200.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(headless.image), 10000);
    const QString certificate = headless.dir.filePath(QStringLiteral("web-certificate.pem"));
    const QString picture = QStringLiteral("https://127.0.0.1:%1/tarnix.jpg").arg(port);
    // The certificate is self-signed, so the file itself is what curl has to trust. Its status is
    // 200 only if both the certificate and the login are accepted.
    QCOMPARE(CurlStatus(certificate, QStringLiteral("ann:pw"), picture), QByteArray("200"));
    QTest::ignoreMessage(QtWarningMsg, "Web server: failed login from 127.0.0.1");
    // A 401 and not "000": the connection is accepted and just the login is refused.
    QCOMPARE(CurlStatus(certificate, QStringLiteral("ann:guess"), picture), QByteArray("401"));
    QVERIFY(headless.messages->texts.isEmpty());

    // Apply looks for a renewed certificate at once, and takes changed [Web] settings.
    const QString old = headless.dir.filePath(QStringLiteral("old.pem"));
    // The copy has to be made before the renewal writes over the certificate; it serves below to
    // show that the old one is no longer presented.
    QVERIFY(QFile::copy(certificate, old));
    // Writes a new pair to the two names the station already uses. An empty text means success,
    // otherwise it is the reason.
    QCOMPARE(makeSelfSignedCertificate(certificate,
                                       headless.dir.filePath(QStringLiteral("web-key.pem")),
                                       {QStringLiteral("station.test")}),
             QString());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^Web server: HTTPS with the renewed certificate ")));
    // Nothing in the form is changed, so the renewed certificate is found by Apply itself and not
    // because of a new setting.
    ApplyForm(station, [](OptionsForm&) {});
    QCOMPARE(CurlStatus(certificate, QStringLiteral("ann:pw"), picture), QByteArray("200"));
    // A client that trusts just the old certificate gets no HTTP answer, which proves that the new
    // one is being served.
    QCOMPARE(CurlStatus(old, QStringLiteral("ann:pw"), picture), QByteArray("000"));
    // The pattern is that of a first start, not the "renewed certificate" of the step above:
    // changed users lead to the certificate being announced afresh.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^Web server: HTTPS with the cert")));
    ApplyForm(station, [](OptionsForm& form) { form.webUsers.clear(); });
    QVERIFY(station.webServer()->server().isListening());
    // Without users the picture is given out with no login, still over HTTPS.
    QCOMPARE(CurlStatus(certificate, {}, picture), QByteArray("200"));
    QVERIFY(headless.messages->texts.isEmpty());
    station.stop();
  }

  // Follows one running StationWebServer through a good renewal and then a bad one. The server
  // watches fixed names, and the fingerprint and curl together show which certificate is in use.
  void aRenewedCertificateServesNewConnectionsAndABadOneIsNotTaken() {
    // Laid out as certbot keeps them: fixed names that are links to the files of each renewal.
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("archive")));
    QCOMPARE(makeSelfSignedCertificate(path("archive/cert1.pem"), path("archive/key1.pem"),
                                       {QStringLiteral("station.test")}),
             QString());
    QVERIFY(QFile::link(path("archive/cert1.pem"), path("cert.pem")));
    QVERIFY(QFile::link(path("archive/key1.pem"), path("key.pem")));
    QFile picture(path("pic.jpg"));
    // The text is 9 bytes long, so the comparison makes sure that it was written in full.
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("a picture") == 9);
    picture.close();

    WebSecurity security{true, path("cert.pem"), path("key.pem"), {}, dir.path()};
    // The server looks for a renewed certificate every 50 ms, so that the test need not wait long
    // for it.
    security.renewalCheck = std::chrono::milliseconds(50);
    RecordingMessageBox messages;
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^Web server: HTTPS with the cert")));
    const quint16 port = FreeWebPort();
    StationWebServer web(path("pic.jpg"), port, messages, security);
    QVERIFY2(web.server().isListening(), qPrintable(web.startFailure().english()));
    const QString url = QStringLiteral("https://127.0.0.1:%1/pic.jpg").arg(port);
    QCOMPARE(CurlStatus(path("archive/cert1.pem"), {}, url), QByteArray("200"));

    QCOMPARE(makeSelfSignedCertificate(path("archive/cert2.pem"), path("archive/key2.pem"),
                                       {QStringLiteral("station.test")}),
             QString());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^Web server: HTTPS with the renewed certificate ")));
    // The new link is made under a second name and then renamed over the old one, because
    // QFile::link does not replace an existing file. The name is thus never missing. No events are
    // handled between the two renames.
    for (const char* name : {"cert", "key"}) {
      const QString link = path(name) + QStringLiteral(".pem");
      QVERIFY(QFile::link(path("archive/") + name + QStringLiteral("2.pem"), link + ".new"));
      QVERIFY(::rename(QFile::encodeName(link + ".new"), QFile::encodeName(link)) == 0);
    }
    // Loaded separately from the files, to have the fingerprint the server should arrive at by
    // itself.
    const QString renewed =
        TlsContext::load(path("cert.pem"), path("key.pem")).context->fingerprint();
    QTRY_COMPARE(web.fingerprint(), renewed);
    QCOMPARE(CurlStatus(path("archive/cert2.pem"), {}, url), QByteArray("200"));
    // The old certificate is no longer enough for a new connection, so the change reaches new
    // clients and not merely the fingerprint that is reported.
    QCOMPARE(CurlStatus(path("archive/cert1.pem"), {}, url), QByteArray("000"));

    // A certificate written over the renewed one that its key does not match: said once, and
    // the renewed pair goes on being served.
    QCOMPARE(makeSelfSignedCertificate(path("other.pem"), path("other-key.pem"),
                                       {QStringLiteral("station.test")}),
             QString());
    const QRegularExpression refused(QStringLiteral(
        "^Web server: the renewed certificate is not taken, the one served until now is kept: "
        "The web server's key .*/key.pem does not match its certificate"));
    // The two calls together mean "exactly once": the first matching warning is used up by
    // ignoreMessage, and a second one fails the test through failOnWarning.
    QTest::ignoreMessage(QtWarningMsg, refused);
    QTest::failOnWarning(refused);
    // cert2.pem is about to be overwritten, but curl still needs the certificate that goes on
    // being served, so it is copied first.
    QVERIFY(QFile::copy(path("archive/cert2.pem"), path("served.pem")));
    QFile overwritten(path("archive/cert2.pem"));
    QFile other(path("other.pem"));
    QVERIFY(other.open(QIODevice::ReadOnly));
    // The link cert.pem points at this file, so its content changes under an unchanged name, while
    // key.pem still leads to key2.pem. The two no longer match.
    QVERIFY(overwritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(overwritten.write(other.readAll()) > 0);
    // Closing writes out what is still buffered, so the complete foreign certificate is on disk
    // before the event loop runs again.
    overwritten.close();
    // Several looks at the files go by while clients keep coming.
    QElapsedTimer looking;
    looking.start();
    // Ten times 50 ms is half a second, long enough for several checks. Each finds the same bad
    // pair, and it must neither be taken nor reported again.
    while (looking.elapsed() < 10 * security.renewalCheck.count()) {
      QCOMPARE(CurlStatus(path("served.pem"), {}, url), QByteArray("200"));
    }
    QCOMPARE(web.fingerprint(), renewed);
    QVERIFY(messages.texts.isEmpty());
  }

  void passwordsWithoutTlsKeepOnlyTheWebServerFromStarting() {
    HeadlessStation headless({{"Settings/AutoStart", "True"},
                              {"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(FreeWebPort())},
                              {"Web/Users", "ann:" + QString::fromLatin1(hashPassword("pw", 10))}});
    Station& station = *headless.station;
    // The web server's refusal is not a failure of the start: the station returns true and its
    // tick runs, so pictures are still taken.
    QVERIFY(station.start());
    // The web server object exists even though it does not listen, so its presence alone does not
    // mean that pages are served.
    QVERIFY(!station.webServer()->server().isListening());
    QCOMPARE(headless.messages->texts.size(), 1);
    QVERIFY(headless.messages->texts[0].startsWith(
        QLatin1String("The web server does not start: [Web] Users are set while TLS is off")));
    QVERIFY(station.tickTimer().isActive());
    station.stop();
  }

  void refusedSaveAtTheStopIsAFailingExit() {
    HeadlessStation headless({});
    Station& station = *headless.station;
    QVERIFY(station.start());
    // Set after the start, so that the refusal meets the save made by the stop.
    headless.store->refuse = QStringLiteral("Vantelo.ini is read-only");
    station.stop();
    QCOMPARE(station.settingsNotSaved(), QStringLiteral("Vantelo.ini is read-only"));
    QTemporaryFile journal;
    QVERIFY(journal.open());
    StationLog log(journal.handle(), StationLog::Style::Journal);
    // The station keeps the reason of the refused save after its stop. StationExitStatus turns it
    // into the exit status 1 and writes it to the log.
    QCOMPARE(StationExitStatus(station, log), 1);
    // The log wrote through the same descriptor, so the position is at the end of the line and has
    // to go back before reading.
    journal.seek(0);
    // The journal reads the "<3>" at the start of a line as the priority "error".
    QCOMPARE(journal.readAll(), QByteArray("<3>Settings not saved: Vantelo.ini is read-only\n"));
  }
};

QTEST_GUILESS_MAIN(StationTest)
#include "test_station.moc"
