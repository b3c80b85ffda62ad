// The Station on the real library's virtual camera, without any window: it starts, runs its own
// tick and web server, tells its status as a signal, and stops with its settings saved; a save
// refused at the stop makes the exit status a failure, said at error level.
#include "station/station.h"

#include "korrin32.h"
#include "station/apply_options.h"
#include "station/options_dialog.h"
#include "station/station_log.h"
#include "station/station_web_server.h"
#include "free_web_port.h"
#include "station_fakes.h"
#include "webserver/password_hash.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// A station over recorders with the given stored settings, and what the test keeps of them.
struct HeadlessStation {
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

  QTemporaryDir dir;
  QString image = dir.filePath(QStringLiteral("tarnix.jpg"));
  MemoryStore* store = nullptr;
  RecordingMessageBox* messages = nullptr;
  std::unique_ptr<Station> station;
};

/// Options applied as the dialog's Apply does, with a new web server port.
struct NoBusyPointer : OptionsWindow {
  void setBusy(bool) override {}
};
void ApplyPort(Station& station, quint16 port) {
  station.applyOptions([port](StationContext& ctx, SettingsStore& store) {
    OptionsForm form;
    OpenOptionsForm(ctx, store, form);
    form.webServerPort = QString::number(port);
    NoBusyPointer window;
    QVERIFY(ApplyOptions(ctx, store, form, window));
    CloseOptionsForm(ctx, form);
  });
}

} // namespace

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
    QSignalSpy status(&station, &Station::statusChanged);
    QSignalSpy finished(&station, &Station::finished);
    QVERIFY(station.start());
    QVERIFY(station.tickTimer().isActive());
    QCOMPARE(status.value(0).value(0).toString(), QStringLiteral(" Initializing..."));
    QVERIFY(station.webServer() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(headless.image), 10000);

    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(browser.waitForConnected(2000));
    browser.write("GET /tarnix.jpg HTTP/1.0\r\n\r\n");
    QTRY_VERIFY(browser.state() != QAbstractSocket::ConnectedState);
    const QByteArray picture = browser.readAll();
    QVERIFY(picture.startsWith("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg"));
    // The station's web server knows the picture as the file the station keeps rewriting.
    QVERIFY(picture.contains("\r\nCache-Control: no-cache\r\n"));

    station.toggleCapture();
    QVERIFY(!station.tickTimer().isActive());
    QCOMPARE(station.state().shown.statusText, QStringLiteral(" Capture disabled"));
    station.stop();
    station.stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(headless.store->changes, 1);
    QCOMPARE(headless.store->values.value(QStringLiteral("Settings/CaptureRate")),
             QStringLiteral("1"));
    QVERIFY(headless.messages->texts.isEmpty());
    QVERIFY(station.settingsNotSaved().isEmpty());
  }

  void applyMovesTheWebServerAndNamesAPortInUse() {
    HeadlessStation headless(
        {{"Settings/WebServer", "True"}, {"Settings/WebServerPort", QString::number(FreeWebPort())}});
    Station& station = *headless.station;
    QVERIFY(station.start());
    const quint16 moved = FreeWebPort();
    ApplyPort(station, moved);
    QVERIFY(station.webServer() != nullptr);
    QVERIFY(station.webServer()->server().isListening());
    QCOMPARE(station.webServer()->server().listeningPort(), moved);
    QVERIFY(headless.messages->texts.isEmpty());

    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, FreeWebPort()));
    ApplyPort(station, other.serverPort());
    QCOMPARE(headless.messages->texts, QStringList{PortInUseMessage(other.serverPort())});
    QCOMPARE(headless.messages->icons, QList<MessageIcon>{MessageIcon::Warning});
    station.stop();
  }

  void servesHttpsWithAPassword() {
    const quint16 port = FreeWebPort();
    HeadlessStation headless({{"Settings/AutoStart", "True"},
                              {"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(port)},
                              {"Web/TLS", "True"},
                              {"Web/Users", "ann:" + QString::fromLatin1(hashPassword("pw", 10))}});
    Station& station = *headless.station;
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^Web server: made a self-signed")));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral(
                             "^Web server: HTTPS with the certificate .*/"
                             "web-certificate.pem \\(SHA-256 fingerprint [0-9A-F:]{95}\\)$")));
    QVERIFY(station.start());
    QVERIFY(station.webServer()->server().speaksTls());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(headless.image), 10000);
    const auto curl = [&](const QString& login) {
      QProcess process;
      process.start(QStringLiteral("curl"),
                    {"-sS", "--noproxy", "*", "--cacert",
                     headless.dir.filePath(QStringLiteral("web-certificate.pem")), "-u", login,
                     "-o", "/dev/null", "-w", "%{http_code}",
                     QStringLiteral("https://127.0.0.1:%1/tarnix.jpg").arg(port)});
      // The server answers in this event loop while curl runs.
      QEventLoop running;
      QObject::connect(&process, &QProcess::finished, &running, &QEventLoop::quit);
      QTimer::singleShot(20000, &running, &QEventLoop::quit);
      if (process.state() != QProcess::NotRunning) {
        running.exec();
      }
      return process.readAllStandardOutput();
    };
    QCOMPARE(curl(QStringLiteral("ann:pw")), QByteArray("200"));
    QTest::ignoreMessage(QtWarningMsg, "Web server: failed login from 127.0.0.1");
    QCOMPARE(curl(QStringLiteral("ann:guess")), QByteArray("401"));
    QVERIFY(headless.messages->texts.isEmpty());
    station.stop();
  }

  void passwordsWithoutTlsKeepOnlyTheWebServerFromStarting() {
    HeadlessStation headless({{"Settings/AutoStart", "True"},
                              {"Settings/WebServer", "True"},
                              {"Settings/WebServerPort", QString::number(FreeWebPort())},
                              {"Web/Users", "ann:" + QString::fromLatin1(hashPassword("pw", 10))}});
    Station& station = *headless.station;
    QVERIFY(station.start());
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
    headless.store->refuse = QStringLiteral("Vantelo.ini is read-only");
    station.stop();
    QCOMPARE(station.settingsNotSaved(), QStringLiteral("Vantelo.ini is read-only"));
    QTemporaryFile journal;
    QVERIFY(journal.open());
    StationLog log(journal.handle(), StationLog::Style::Journal);
    QCOMPARE(StationExitStatus(station, log), 1);
    journal.seek(0);
    QCOMPARE(journal.readAll(), QByteArray("<3>Settings not saved: Vantelo.ini is read-only\n"));
  }
};

QTEST_GUILESS_MAIN(StationTest)
#include "test_station.moc"
