/*
 * Tests the web server window from its buttons and fields and from the network: the home directory
 * it derives from a target path, what it reports when it cannot listen, what it serves and logs,
 * and how it stops or goes away. Each test builds its own window over one shared fixture
 * directory, with a RecordingMessageBox that keeps the messages for comparison. Except where a
 * taken port is the point, windows get port 0, and the tests that connect ask listeningPort() for
 * the real one.
 */
#include "webserver/webserv.h"

#include "webserver/tests/recording_message_box.h"
#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QHostInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QString kInvalid = QStringLiteral("Please specify a valid home directory.");

// The name must be the object name of a line edit in the window, since findChild yields null for
// any other.
QString text(const Webserv& window, const char* name) {
  return window.findChild<QLineEdit*>(QLatin1String(name))->text();
}

bool enabled(const Webserv& window, const char* name) {
  return window.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
}

} // namespace

class WebservTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void homeDirectory_data();
  void homeDirectory();
  void portInUse();
  void servesAndLogsInTheWindow();
  void stopStartAndUnload();
  void unloadDuringResponse();

private:
  QTemporaryDir dir_;
};

void WebservTest::initTestCase() {
  QVERIFY(dir_.isValid());
  writeFile(dir_.filePath("cam/pic.jpg"), "picture");
}

void WebservTest::homeDirectory_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("homeDir");
  // The one message box shown; none when the server listens.
  QTest::addColumn<QString>("message");

  const QString cam = dir_.filePath("cam");
  QTest::newRow("image in a directory") << cam + "/pic.jpg" << cam << QString();
  QTest::newRow("trailing separators removed") << cam + "///" << cam << QString();
  // Dropping "/pic.jpg" from the last separator on would leave an empty path, which is the invalid
  // case below; the root has to stay "/".
  QTest::newRow("image at the root serves the root") << "/pic.jpg"
                                                     << "/" << QString();
  QTest::newRow("empty: no home directory") << ""
                                            << "" << kInvalid;
  QTest::newRow("directory missing")
      << dir_.filePath("gone/pic.jpg") << dir_.filePath("gone") << kInvalid;
  QTest::newRow("no directory part") << "pic.jpg"
                                     << "pic.jpg" << kInvalid;
  QTest::newRow("a file, not a directory") << cam + "/pic.jpg/x" << cam + "/pic.jpg" << kInvalid;
  // The home directory here would lie beneath a regular file, so looking it up fails with the
  // system's "Not a directory" and not as a missing path. One level up, in the row before, the
  // path exists but is a file, which gets the window's own message.
  QTest::newRow("other failure shows its description")
      << cam + "/pic.jpg/x/y.jpg" << cam + "/pic.jpg/x" << QStringLiteral("Not a directory");
}

void WebservTest::homeDirectory() {
  QFETCH(QString, target);
  QFETCH(QString, homeDir);
  QFETCH(QString, message);
  const bool listening = message.isEmpty();
  RecordingMessageBox box;
  const Webserv window(target, 0, box);
  QCOMPARE(text(window, "tHomeDir"), homeDir);
  QCOMPARE(window.isListening(), listening);
  QCOMPARE(enabled(window, "bStart"), !listening);
  QCOMPARE(enabled(window, "bStop"), listening);
  // Comparing the whole list also checks the number of boxes: none when listening, exactly one
  // otherwise.
  QCOMPARE(box.texts, listening ? QStringList() : QStringList{message});
  QVERIFY(box.allOk);
  QVERIFY(window.isHidden());
}

void WebservTest::portInUse() {
  QTcpServer blocker;
  QVERIFY(blocker.listen(QHostAddress::Any, 0));
  RecordingMessageBox box;
  const Webserv window(dir_.filePath("cam/pic.jpg"), blocker.serverPort(), box);
  QVERIFY(!window.isListening());
  QCOMPARE(box.texts.size(), 1);
  // The wording for a taken port comes from elsewhere and is not pinned down; it only has to be
  // there and differ from the home directory message. The size check above returns on failure, so
  // texts[0] exists here.
  QVERIFY(box.texts[0] != kInvalid && !box.texts[0].isEmpty());
  QCOMPARE(box.titles, QStringList{QString::fromLatin1(MessageBox::kDefaultTitle)});
  QVERIFY(enabled(window, "bStart"));
  QVERIFY(!enabled(window, "bStop"));
}

void WebservTest::servesAndLogsInTheWindow() {
  RecordingMessageBox box;
  const Webserv window(dir_.filePath("cam/pic.jpg"), 0, box);
  QCOMPARE(window.windowTitle(), QStringLiteral("Web Server Demo"));
  QCOMPARE(text(window, "tHostName"), QHostInfo::localHostName());
  QCOMPARE(fetch(window.listeningPort(), "GET /pic.jpg HTTP/1.0\r\n\r\n"),
           QByteArray("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\npicture"));
  QCOMPARE(fetch(window.listeningPort(), "GET / HTTP/1.0\r\n\r\n").left(15),
           QByteArray("HTTP/1.0 200 OK"));
  const auto* lLog = window.findChild<QListWidget*>(QStringLiteral("lLog"));
  // Two fetches are two connections, and each adds one row, oldest first.
  QCOMPARE(lLog->count(), 2);
  QCOMPARE(lLog->item(0)->text(), window.accessLog().lines()[0]);
  QVERIFY(lLog->item(0)->text().endsWith(QStringLiteral("] \"GET /pic.jpg\"")));
  QVERIFY(lLog->item(1)->text().endsWith(QStringLiteral("] \"GET /\"")));
}

void WebservTest::stopStartAndUnload() {
  RecordingMessageBox box;
  auto window = std::make_unique<Webserv>(dir_.filePath("cam/pic.jpg"), 0, box);
  const quint16 port = window->listeningPort();
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("bStop")), Qt::LeftButton);
  QVERIFY(!window->isListening());
  QVERIFY(!RawClient(port).isConnected());
  window->StartWebServer();
  QVERIFY(window->isListening());
  // A connection open when the window goes ends with it.
  RawClient open(window->listeningPort());
  // Checked before the window goes, because waitClosed() would also succeed at once for a
  // connection that was never made.
  QVERIFY(open.isConnected());
  window.reset();
  QVERIFY(open.waitClosed());
  QVERIFY(box.texts.isEmpty());
}

void WebservTest::unloadDuringResponse() {
  // The options can be applied while a response waits for a slow client in a nested event loop;
  // unloading the window then must unwind that response without touching what is gone.
  writeFile(dir_.filePath("cam/big.bin"), patternBytes(8 * 1024 * 1024));
  RecordingMessageBox box;
  auto window = std::make_unique<Webserv>(dir_.filePath("cam/pic.jpg"), 0, box);
  SlowReader reader(window->listeningPort(), "GET /big.bin HTTP/1.0\r\n\r\n");
  // The timer fires in whichever event loop is running, so it can destroy the window from the
  // nested loop in which the response is waiting.
  QTimer::singleShot(300ms, [&] { window.reset(); });
  // The condition is looked at again only after processEvents returns, so a response waiting in a
  // nested loop has unwound by the time this ends.
  QVERIFY(pollUntil([&] { return window == nullptr; }));
  // A complete response would be the 8 MiB body plus its head, so anything shorter than the body
  // alone proves that it was cut off.
  QVERIFY(reader.readToEnd().size() < 8 * 1024 * 1024);
}

QTEST_MAIN(WebservTest)
#include "webserv_test.moc"
