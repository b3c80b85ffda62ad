// The service's one-line status follows what the station does: a new picture, a pause, a
// failure; the countdown and the transfers' steps in between leave it alone; a lasting problem
// stands in its place while it lasts.
#include "station/service_status.h"

#include "station/lasting_problems.h"

#include <QtTest>

using namespace vantelo;

// Feeds a ServiceStatus the station's status lines, with the capture interval and the time, and
// checks when it hands back a new one-line status and when it hands back nothing. LastingProblems
// is passed with each update and takes precedence while it holds a problem. A ServiceStatus keeps
// what it was told before, so the order of the updates matters: the same line can give a status
// once and nothing the next time.
class ServiceStatusTest : public QObject {
  Q_OBJECT

private slots:
  void followsPicturesPausesAndFailuresOnly() {
    struct Case {
      const char* line;
      int interval;
      QTime at;
      // The table uses nullptr and not an empty text for "no change", which matches the empty
      // optional that update returns.
      const char* status; ///< nullptr: no change
    };
    const Case cases[] = {
        {" Initializing...", 10, QTime(12, 0, 0), nullptr},
        {" Next capture in 9 seconds", 10, QTime(12, 0, 1), nullptr},
        {" Writing captured image to disk...", 10, QTime(12, 0, 3),
         "Capturing every 10 s, last picture 12:00:03"},
        {" Removing Image on FTP Server...", 10, QTime(12, 0, 4), nullptr},
        {" Next capture in 9 seconds", 10, QTime(12, 0, 4), nullptr},
        {" Unable to write image file /x/tarnix.jpg (error -1)", 10, QTime(12, 0, 13),
         "Unable to write image file /x/tarnix.jpg (error -1)"},
        {" Unable to write image file /x/tarnix.jpg (error -1)", 10, QTime(12, 0, 23), nullptr},
        {" Writing captured image to disk...", 300, QTime(12, 5, 0),
         "Capturing every 5 min, last picture 12:05:00"},
        {" Capture disabled", 300, QTime(12, 6, 0), "Paused"},
        {" Settings not saved: disk full", 300, QTime(12, 7, 0), "Settings not saved: disk full"},
    };
    // One object goes through the whole table, so a row depends on those before it. The write
    // error is a new status at 12:00:13, but the same error at 12:00:23 changes nothing and gives
    // no result. The interval of 300 seconds is told as 5 min, the one of 10 as 10 s.
    ServiceStatus status;
    const LastingProblems none;
    for (const Case& c : cases) {
      const std::optional<QString> changed =
          status.update(QString::fromLatin1(c.line), c.interval, c.at, none);
      if (c.status == nullptr) {
        QVERIFY2(!changed, c.line);
      } else {
        QVERIFY2(changed, c.line);
        QCOMPARE(*changed, QString::fromLatin1(c.status));
        QCOMPARE(status.current(), *changed);
      }
    }
  }

  // While a problem lasts the status is the problem's, whatever pictures are written; when it
  // ends, what the station does comes back.
  void aLastingProblemIsTheStatusUntilItEnds() {
    ServiceStatus status;
    LastingProblems problems;
    const QDateTime at(QDate(2026, 12, 19), QTime(12, 0, 0));
    QCOMPARE(status.update(QStringLiteral(" Writing captured image to disk..."), 10, at.time(),
                           problems),
             QStringLiteral("Capturing every 10 s, last picture 12:00:00"));
    QCOMPARE(problems.report(ProblemSource::Ftp,
                             ShownText::verbatim(QStringLiteral("127.0.0.1: refused")), at),
             ProblemChange::Began);
    QCOMPARE(status.update(problems), QStringLiteral("FTP server unreachable: 127.0.0.1: refused"));
    // Nothing is returned because the FTP problem is still the status, yet the picture is
    // remembered: once the problem is cleared, the status names 12:00:10 and not the 12:00:00 of
    // the first picture.
    QVERIFY(!status.update(QStringLiteral(" Writing captured image to disk..."), 10,
                           at.time().addSecs(10), problems));
    QVERIFY(problems.clear(ProblemSource::Ftp));
    QCOMPARE(status.update(problems),
             QStringLiteral("Capturing every 10 s, last picture 12:00:10"));
  }

  void problemsOverBeforeAnyPictureLeaveNoStaleStatus() {
    ServiceStatus status;
    LastingProblems problems;
    QVERIFY(!status.update(problems));
    (void)problems.report(ProblemSource::Camera,
                          ShownText::verbatim(QStringLiteral("capture device 0 does not answer")),
                          QDateTime::currentDateTime());
    QCOMPARE(status.update(problems),
             QStringLiteral("Camera not working: capture device 0 does not answer"));
    QVERIFY(problems.clear(ProblemSource::Camera));
    // No picture was written, so there is no capture status to go back to. "Running" replaces the
    // camera's problem, which would otherwise stay as the last status told.
    QCOMPARE(status.update(problems), QStringLiteral("Running"));
  }
};

QTEST_GUILESS_MAIN(ServiceStatusTest)
#include "test_service_status.moc"
