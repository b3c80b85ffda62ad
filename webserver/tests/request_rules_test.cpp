/*
 * Checks, without a server or a socket, how request lines are split, how HTTP dates are read and
 * written, which home directory follows from an image path, and how the access log drops old
 * lines. All but the log test are table-driven: a slot whose name ends in _data fills the rows,
 * and Qt Test then calls the slot of the same name once per row. No state is shared between the
 * tests.
 */
#include "webserver/access_log.h"
#include "webserver/request_rules.h"

#include <QTest>

using namespace vantelo;

// Qt Test pairs the slots by name, so a test and its _data slot must be renamed together; QFETCH
// likewise finds a column by the name and type given to addColumn.
class RequestRulesTest : public QObject {
  Q_OBJECT

private slots:
  void requestLine_data();
  void requestLine();
  void httpDates_data();
  void httpDates();
  void httpDateTexts_data();
  void httpDateTexts();
  void homeDirectoryFromImagePath_data();
  void homeDirectoryFromImagePath();
  void accessLogKeepsTheNewestLines();
};

void RequestRulesTest::requestLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("full") << QByteArray("GET /a.jpg HTTP/1.0") << QByteArray("GET")
                        << QByteArray("/a.jpg");
  QTest::newRow("first ? cuts") << QByteArray("GET /a?b?c HTTP/1.1") << QByteArray("GET")
                                << QByteArray("/a");
  QTest::newRow("words after the version")
      << QByteArray("PUT /x y z") << QByteArray("PUT") << QByteArray("/x");
  // Parts that are absent come back empty rather than as an error, down to the empty line, which
  // gives an empty method and path.
  QTest::newRow("no version") << QByteArray("HEAD /") << QByteArray("HEAD") << QByteArray("/");
  QTest::newRow("method only") << QByteArray("GET") << QByteArray("GET") << QByteArray();
  QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void RequestRulesTest::requestLine() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArray, method);
  QFETCH(QByteArray, path);
  const RequestLine parsed = parseRequestLine(line);
  QCOMPARE(parsed.Method, method);
  QCOMPARE(parsed.Path, path);
}

void RequestRulesTest::httpDates_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<qint64>("seconds"); // -1: no date
  // Tue, 07 May 2024 16:42:16 GMT in each of the forms a client may send.
  constexpr qint64 taken = 1715100136;
  QTest::newRow("IMF-fixdate") << QByteArray("Tue, 07 May 2024 16:42:16 GMT") << taken;
  QTest::newRow("RFC 850") << QByteArray("Tuesday, 07-May-24 16:42:16 GMT") << taken;
  QTest::newRow("asctime") << QByteArray("Tue May  7 16:42:16 2024") << taken;
  QTest::newRow("epoch") << QByteArray("Thu, 01 Jan 1970 00:00:00 GMT") << qint64{0};
  QTest::newRow("two digits far ahead are the century before")
      << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << qint64{784111777};
  QTest::newRow("month in lower case") << QByteArray("Tue, 07 may 2024 16:42:16 GMT") << qint64{-1};
  QTest::newRow("another zone") << QByteArray("Tue, 07 May 2024 16:42:16 UTC") << qint64{-1};
  // A reader that let the day roll over would get 1 July 2024, which is a Monday, so the weekday
  // alone cannot give this row away.
  QTest::newRow("a day the month lacks")
      << QByteArray("Mon, 31 Jun 2024 16:42:16 GMT") << qint64{-1};
  QTest::newRow("hour 24") << QByteArray("Tue, 07 May 2024 24:00:00 GMT") << qint64{-1};
  QTest::newRow("cut short") << QByteArray("Tue, 07 May 2024 16:42") << qint64{-1};
  QTest::newRow("more after it") << QByteArray("Tue, 07 May 2024 16:42:16 GMT; x") << qint64{-1};
  QTest::newRow("empty") << QByteArray() << qint64{-1};
}

void RequestRulesTest::httpDates() {
  QFETCH(QByteArray, text);
  QFETCH(qint64, seconds);
  // The -1 stands in for an empty result, so this table cannot hold a row for the real second
  // before the epoch.
  QCOMPARE(parseHttpDate(text).value_or(-1), seconds);
  if (seconds >= 0) {
    // Whichever form the text had, the seconds must survive being written and read again.
    QCOMPARE(parseHttpDate(httpDate(seconds)), std::optional<qint64>(seconds));
  }
  QCOMPARE(httpDate(1715100136), QByteArray("Tue, 07 May 2024 16:42:16 GMT"));
}

void RequestRulesTest::httpDateTexts_data() {
  QTest::addColumn<qint64>("seconds");
  QTest::addColumn<QByteArray>("text");
  QTest::newRow("a day in May") << qint64{1715100136}
                                << QByteArray("Tue, 07 May 2024 16:42:16 GMT");
  QTest::newRow("before the epoch") << qint64{-1} << QByteArray("Wed, 31 Dec 1969 23:59:59 GMT");
  QTest::newRow("year 0") << qint64{-62167219200} << QByteArray("Sat, 01 Jan 0000 00:00:00 GMT");
  QTest::newRow("year 1000") << qint64{-30610224000} << QByteArray("Wed, 01 Jan 1000 00:00:00 GMT");
  QTest::newRow("last second of 9999")
      << qint64{253402300799} << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT");
  // Years of another width than four digits are written as wide as they are.
  QTest::newRow("year 10000") << qint64{253402300800}
                              << QByteArray("Sat, 01 Jan 10000 00:00:00 GMT");
  // The sign takes one of the four places, hence -001. The value is year 0's less 365 days:
  // -62167219200 - 31536000 = -62198755200.
  QTest::newRow("year -1") << qint64{-62198755200} << QByteArray("Fri, 01 Jan -001 00:00:00 GMT");
}

void RequestRulesTest::httpDateTexts() {
  QFETCH(qint64, seconds);
  QFETCH(QByteArray, text);
  QCOMPARE(httpDate(seconds), text);
  // The HttpDateText object must give the same characters as httpDate, also for the five-digit
  // year, which needs one character more.
  QCOMPARE(HttpDateText(seconds).view(), QByteArrayView(text));
}

void RequestRulesTest::homeDirectoryFromImagePath_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("started");
  QTest::newRow("directory of the image") << "/srv/cam/pic.jpg"
                                          << "/srv/cam";
  QTest::newRow("root") << "/pic.jpg"
                        << "/";
  QTest::newRow("relative") << "cam/pic.jpg"
                            << "cam";
  // With no separator to cut at, the whole text comes back unchanged.
  QTest::newRow("no separator") << "pic.jpg"
                                << "pic.jpg";
}

void RequestRulesTest::homeDirectoryFromImagePath() {
  QFETCH(QString, target);
  QFETCH(QString, started);
  // Trailing separators are trimmed before comparing, so the table does not settle whether the
  // function leaves one; the root row shows that a lone "/" survives the trimming.
  QCOMPARE(withoutTrailingSeparators(vantelo::homeDirectoryFromImagePath(target)), started);
}

void RequestRulesTest::accessLogKeepsTheNewestLines() {
  AccessLog log(3);
  int dropped = 0;
  connect(&log, &AccessLog::oldestDropped, this, [&] { ++dropped; });
  for (int i = 1; i <= 5; ++i) {
    log.addLine();
    log.AppendLog(QString::number(i));
  }
  // Five lines into a log of three leave 3, 4 and 5 and report two drops. The leading space comes
  // from the log, as the loop appends bare digits.
  QCOMPARE(std::deque<QString>(log.lines()), (std::deque<QString>{" 3", " 4", " 5"}));
  QCOMPARE(dropped, 2);
  QCOMPARE(AccessLog::kDefaultCapacity, 10000);
}

QTEST_GUILESS_MAIN(RequestRulesTest)
#include "request_rules_test.moc"
