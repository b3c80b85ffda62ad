// The clock's next multiple of an interval, in the station's local time: which intervals align,
// and moments across the turns of daylight saving time.
#include "station/clock_alignment.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace vantelo;

namespace {

/// Puts the process in `zone` for the life of the object.
class LocalZone {
public:
  // The old value is saved in the initializer, before the body overwrites it.
  explicit LocalZone(const char* zone) : previous_(qgetenv("TZ")) {
    // Changing the variable is not enough by itself; tzset makes the C library read it again.
    qputenv("TZ", zone);
    ::tzset();
  }
  ~LocalZone() {
    qputenv("TZ", previous_);
    ::tzset();
  }
  // A copy would put the old zone back a second time, possibly while another object still needs
  // its own.
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

private:
  QByteArray previous_;
};

// Test moments are given in UTC because a local time in the repeated hour would name two moments.
QDateTime Utc(int month, int day, int hour, int minute) {
  return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
}

} // namespace

class ClockAlignmentTest : public QObject {
  Q_OBJECT

private slots:
  void intervalsThatDivideAnHourOrADay_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("divides");
    QTest::newRow("1 second") << 1 << true;
    QTest::newRow("7 seconds") << 7 << false;
    QTest::newRow("5 minutes") << 300 << true;
    QTest::newRow("7 minutes") << 420 << false;
    // 7200 does not divide 3600 but divides 86400, which is enough. 18000 divides neither, as a
    // day holds 4.8 of them.
    QTest::newRow("2 hours") << 7200 << true;
    QTest::newRow("5 hours") << 18000 << false;
    QTest::newRow("a day") << 86400 << true;
    // Zero has to be refused before any remainder is taken with it.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -300 << false;
  }
  void intervalsThatDivideAnHourOrADay() {
    QFETCH(int, seconds);
    QTEST(DividesHourOrDay(seconds), "divides");
  }

  // Berlin turns from 03:00 summer time back to 02:00 on 25 October 2026 (01:00 UTC) and from
  // 02:00 forward to 03:00 on 29 March 2026 (01:00 UTC).
  void daylightSavingTurnsAreMomentsOfTheClock_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QDateTime>("next");
    QTest::addColumn<QString>("shown");
    QTest::newRow("an ordinary day")
        << Utc(6, 1, 10, 3) << 300 << Utc(6, 1, 10, 5) << QStringLiteral("12:05");
    // 00:55 UTC is 02:55 at +2. Five minutes later the offset is +1, so the clock shows 02:00 and
    // not 03:00.
    QTest::newRow("back: 02:55 summer time")
        << Utc(10, 25, 0, 55) << 300 << Utc(10, 25, 1, 0) << QStringLiteral("02:00");
    QTest::newRow("back: the repeated hour goes on")
        << Utc(10, 25, 1, 0) << 300 << Utc(10, 25, 1, 5) << QStringLiteral("02:05");
    QTest::newRow("forward: 01:55 winter time")
        << Utc(3, 29, 0, 55) << 300 << Utc(3, 29, 1, 0) << QStringLiteral("03:00");
    // The next hour after 01:30 would be 02:00, which does not exist that day; the same moment
    // reads 03:00.
    QTest::newRow("forward: hourly")
        << Utc(3, 29, 0, 30) << 3600 << Utc(3, 29, 1, 0) << QStringLiteral("03:00");
  }
  void daylightSavingTurnsAreMomentsOfTheClock() {
    QFETCH(QDateTime, now);
    QFETCH(int, interval);
    QFETCH(QDateTime, next);
    // The zone must be in place before the first toLocalTime below.
    const LocalZone berlin("Europe/Berlin");
    // Berlin is one or two hours ahead of UTC, so an offset of 0 means the zone was not found.
    if (now.toLocalTime().offsetFromUtc() == 0) {
      QSKIP("no time zone data for Europe/Berlin");
    }
    const QDateTime moment = NextAlignedMoment(now.toLocalTime(), interval);
    // The moment is compared in UTC, since the shown 02:00 occurs twice on the October night.
    QCOMPARE(moment.toUTC(), next);
    QTEST(moment.toLocalTime().toString(QStringLiteral("HH:mm")), "shown");
  }
};

QTEST_GUILESS_MAIN(ClockAlignmentTest)
#include "test_clock_alignment.moc"
