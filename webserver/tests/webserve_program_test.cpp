// vantelo_webserve refuses to start as the station's web server window does, with its words.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class WebserveProgramTest : public QObject {
  Q_OBJECT

private slots:
  void refusesAsTheStationDoes_data();
  void refusesAsTheStationDoes();

private:
  QTemporaryDir dir_;
};

void WebserveProgramTest::refusesAsTheStationDoes_data() {
  QVERIFY(dir_.isValid());
  QFile file(dir_.filePath(QStringLiteral("pic.jpg")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  QTest::addColumn<QString>("home");
  QTest::addColumn<QString>("port");
  QTest::addColumn<QString>("message");
  QTest::newRow("missing directory") << dir_.filePath(QStringLiteral("gone")) << "18433"
                                     << "Please specify a valid home directory.";
  QTest::newRow("a file on the way shows the system's words")
      << dir_.filePath(QStringLiteral("pic.jpg/x")) << "18433"
      << "Not a directory";
  QTest::newRow("port 0 is none the settings can name")
      << dir_.path() << "0"
      << "The web server port 0 cannot be used; choose a port from 1 to 32767 in the options or "
         "the settings file.";
}

void WebserveProgramTest::refusesAsTheStationDoes() {
  QFETCH(QString, home);
  QFETCH(QString, port);
  QFETCH(QString, message);
  QProcess server;
  server.start(QStringLiteral(VANTELO_WEBSERVE), {home, port});
  if (!server.waitForFinished(10000)) {
    server.kill();
    server.waitForFinished();
    QFAIL("vantelo_webserve started instead of refusing");
  }
  QCOMPARE(server.exitCode(), 1);
  QCOMPARE(QString::fromLocal8Bit(server.readAllStandardError()).trimmed(), message);
}

QTEST_GUILESS_MAIN(WebserveProgramTest)
#include "webserve_program_test.moc"
