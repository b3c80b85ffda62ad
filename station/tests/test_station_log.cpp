// The station's log on standard error: the journal's level prefix or plain lines, one line per
// text, passwords masked, and lines that repeat (the countdown, a logon on every tick) written once
// a window.
#include "station/station_log.h"

#include "settings/settings.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vantelo;

namespace {

/// A log writing into a pipe, and what it wrote.
struct PipeLog {
  explicit PipeLog(StationLog::Style style) : log((::pipe2(fds, O_NONBLOCK), fds[1]), style) {}
  ~PipeLog() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  QByteArray written() {
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, n);
    }
    return bytes;
  }
  int fds[2] = {-1, -1};
  StationLog log;
};

} // namespace

class StationLogTest : public QObject {
  Q_OBJECT

private slots:
  void journalLinesCarryTheirLevelAndPlainLinesNone() {
    PipeLog journal(StationLog::Style::Journal);
    journal.log.write(LogLevel::Error, QStringLiteral("Palomir/Vantelo: no camera"));
    journal.log.write(LogLevel::Debug, QStringLiteral("Image Frame #: 3"));
    QCOMPARE(journal.written(), QByteArray("<3>Palomir/Vantelo: no camera\n<7>Image Frame #: 3\n"));

    PipeLog plain(StationLog::Style::Plain);
    plain.log.write(LogLevel::Warning, QStringLiteral("a warning"));
    QCOMPARE(plain.written(), QByteArray("a warning\n"));
  }

  void aLineBreakInsideATextStaysInItsLine() {
    PipeLog journal(StationLog::Style::Journal);
    journal.log.write(LogLevel::Info, QStringLiteral("one\r\ntwo"));
    QCOMPARE(journal.written(), QByteArray("<6>one  two\n"));
  }

  void passwordsNeverAppear() {
    Settings settings;
    settings.FTPPassword = QStringLiteral("ftp-s3cret");
    settings.RASPassword = QStringLiteral("dial");
    PipeLog journal(StationLog::Style::Journal);
    journal.log.maskPasswordsOf(settings);
    journal.log.write(LogLevel::Info, QStringLiteral("login ftp-s3cret, dial dial"));
    // Read at every line: a password changed in the options is masked from then on.
    settings.FTPPassword = QStringLiteral("new");
    journal.log.write(LogLevel::Info, QStringLiteral("new"));
    QCOMPARE(journal.written(), QByteArray("<6>login ********, ******** ********\n<6>********\n"));
  }

  void statusLinesHaveTheirLevelWithoutTheirBlankAndTheCountdownIsWrittenOnce() {
    PipeLog journal(StationLog::Style::Journal);
    for (const char* text :
         {" Next capture in 3 seconds", " Next capture in 2 seconds", " Next capture in 1 seconds",
          " Writing captured image to disk...", " Next capture in 3 seconds",
          " Unable to write image file /x/tarnix.jpg (error -1)", "Error: Unknown Image Format!",
          " Switch box: port 1 works again"}) {
      journal.log.status(QString::fromLatin1(text));
    }
    QCOMPARE(journal.written(),
             QByteArray("<6>Next capture in 3 seconds\n"
                        "<6>Writing captured image to disk...\n"
                        "<3>Unable to write image file /x/tarnix.jpg (error -1)\n"
                        "<3>Error: Unknown Image Format!\n"
                        "<4>Switch box: port 1 works again\n"));
  }

  // With the FTP server down a 10 s cycle says the countdown every second and tries the logon on
  // every tick: the journal gets each line once a window, not 121 lines a minute.
  void repeatedLinesAreWrittenOncePerWindow() {
    PipeLog journal(StationLog::Style::Journal);
    const StationLog::TimePoint start{};
    const auto tick = [&](std::chrono::seconds at) {
      const int countdown = 10 - static_cast<int>(at.count() % 10);
      journal.log.status(QStringLiteral(" Connecting to FTP Server: 0"), start + at);
      if (countdown == 10) {
        journal.log.status(QStringLiteral(" Writing captured image to disk..."), start + at);
      }
      journal.log.status(QStringLiteral(" Next capture in %1 seconds").arg(countdown), start + at);
    };
    for (std::chrono::seconds at{0}; at < std::chrono::minutes(1); ++at) {
      tick(at);
    }
    QCOMPARE(journal.written(), QByteArray("<6>Connecting to FTP Server: 0\n"
                                           "<6>Writing captured image to disk...\n"
                                           "<6>Next capture in 10 seconds\n"));
    // A warning is news each time it comes: a part that fails again after working.
    for (const char* text :
         {" Switch box: port 1 cannot be written", " Switch box: port 1 works again",
          " Switch box: port 1 cannot be written"}) {
      journal.log.status(QString::fromLatin1(text), start + std::chrono::minutes(2));
    }
    QCOMPARE(journal.written(), QByteArray("<4>Switch box: port 1 cannot be written\n"
                                           "<4>Switch box: port 1 works again\n"
                                           "<4>Switch box: port 1 cannot be written\n"));
    tick(StationLog::kRepeatWindow);
    QCOMPARE(journal.written(), QByteArray("<6>Connecting to FTP Server: 0\n"
                                           "<6>Writing captured image to disk...\n"
                                           "<6>Next capture in 10 seconds\n"));
  }
};

QTEST_GUILESS_MAIN(StationLogTest)
#include "test_station_log.moc"
