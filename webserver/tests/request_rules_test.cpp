#include "webserver/access_log.h"
#include "webserver/request_rules.h"

#include <QTest>

using namespace vantelo;

class RequestRulesTest : public QObject {
  Q_OBJECT

private slots:
  void requestLine_data();
  void requestLine();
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

void RequestRulesTest::homeDirectoryFromImagePath_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("started");
  QTest::newRow("directory of the image") << "/srv/cam/pic.jpg"
                                          << "/srv/cam";
  QTest::newRow("root") << "/pic.jpg"
                        << "/";
  QTest::newRow("relative") << "cam/pic.jpg"
                            << "cam";
  QTest::newRow("no separator") << "pic.jpg"
                                << "pic.jpg";
}

void RequestRulesTest::homeDirectoryFromImagePath() {
  QFETCH(QString, target);
  QFETCH(QString, started);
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
  QCOMPARE(std::deque<QString>(log.lines()), (std::deque<QString>{" 3", " 4", " 5"}));
  QCOMPARE(dropped, 2);
  QCOMPARE(AccessLog::kDefaultCapacity, 10000);
}

QTEST_GUILESS_MAIN(RequestRulesTest)
#include "request_rules_test.moc"
