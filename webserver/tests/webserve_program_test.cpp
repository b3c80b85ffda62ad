// vantelo_webserve refuses to start as the station's web server window does, with its words,
// and, started, serves nothing from outside its directory however the links in it change.
#include "webserver/tests/link_swap_race.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace std::chrono_literals;

namespace {

/// A port the program accepts (the station's ports end at 32767, below the range the system
/// hands out by itself) that nothing listens on now.
quint16 freeStationPort() {
  constexpr int kFirst = 20000;
  constexpr int kCount = 12000;
  for (int i = 0; i < kCount; ++i) {
    // Starting at an offset taken from the process id keeps test programs running side by side
    // from probing the same ports first. Process id 15000 gives 15000 % 12000 = 3000, so the
    // search starts at 23000, runs up to 31999 and wraps round to 20000.
    const auto port =
        static_cast<quint16>(kFirst + (QCoreApplication::applicationPid() + i) % kCount);
    QTcpServer probe;
    // The probe closes as it goes out of scope, which leaves the port free for the program to
    // bind.
    if (probe.listen(QHostAddress::Any, port)) {
      return port;
    }
  }
  return 0;
}

} // namespace

class WebserveProgramTest : public QObject {
  Q_OBJECT

private slots:
  void refusesAsTheStationDoes_data();
  void refusesAsTheStationDoes();
  void linkSwappedWhileServed();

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
  // Each row has one thing wrong: the bad directories come with a usable port, and port 0 comes
  // with a directory that exists.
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
  // A refusal ends the process by itself. One still running after ten seconds has to be killed and
  // reaped before QFAIL leaves the function.
  if (!server.waitForFinished(10000)) {
    server.kill();
    server.waitForFinished();
    QFAIL("vantelo_webserve started instead of refusing");
  }
  QCOMPARE(server.exitCode(), 1);
  QCOMPARE(QString::fromLocal8Bit(server.readAllStandardError()).trimmed(), message);
}

void WebserveProgramTest::linkSwappedWhileServed() {
  QTemporaryDir home;
  QTemporaryDir outside;
  vantelo::test::LinkSwapRace race(home.path(), outside.path());
  const quint16 port = freeStationPort();
  QVERIFY(port != 0);
  QProcess server;
  server.start(QStringLiteral(VANTELO_WEBSERVE), {home.path(), QString::number(port)});
  QVERIFY(server.waitForStarted());
  QByteArray said;
  // Each read drains what has arrived, so the pieces are gathered in said; the word could be split
  // between two reads. Waiting for it keeps the race from starting before the server is ready.
  QTRY_VERIFY2_WITH_TIMEOUT((said += server.readAllStandardError()).contains("serving"),
                            said.constData(), 10000);
  race.start(port, 2s);
  // The server is a process of its own, so this thread can sleep without running an event loop for
  // it.
  while (!race.finished()) {
    std::this_thread::sleep_for(20ms);
  }
  const vantelo::test::LinkSwapRace::Outcome outcome = race.outcome();
  // Stopped before the comparisons, because a failed one returns from the test at once.
  server.terminate();
  QVERIFY(server.waitForFinished(10000));
  qInfo("%d responses, %d from inside", outcome.responses, outcome.inside);
  QCOMPARE(outcome.outside, 0);
  // Without any response from inside, the check for none from outside would pass without having
  // shown anything.
  QVERIFY(outcome.inside > 0);
}

QTEST_GUILESS_MAIN(WebserveProgramTest)
#include "webserve_program_test.moc"
