// The service's one-line status follows what the station does: a new picture, a pause, a
// failure; the countdown and the transfers' steps in between leave it alone.
#include "station/service_status.h"

#include <QtTest>

using namespace vantelo;

class ServiceStatusTest : public QObject {
  Q_OBJECT

private slots:
  void followsPicturesPausesAndFailuresOnly() {
    struct Case {
      const char* line;
      int interval;
      QTime at;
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
    ServiceStatus status;
    for (const Case& c : cases) {
      const std::optional<QString> changed =
          status.update(QString::fromLatin1(c.line), c.interval, c.at);
      if (c.status == nullptr) {
        QVERIFY2(!changed, c.line);
      } else {
        QVERIFY2(changed, c.line);
        QCOMPARE(*changed, QString::fromLatin1(c.status));
        QCOMPARE(status.current(), *changed);
      }
    }
  }
};

QTEST_GUILESS_MAIN(ServiceStatusTest)
#include "test_service_status.moc"
