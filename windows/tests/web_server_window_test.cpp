/*
 * Loads the station's web server with its window and checks them through real sockets and the
 * window's own controls. LoadedWebServer builds the server from an image path and a port, and the
 * outcome is settled by the time its constructor returns: the window listens, or a recorded
 * message box holds the reason. The tests then read fields, buttons and log lines by object name,
 * or connect as a client. The served directory is shared by the tests and filled in initTestCase;
 * server, window and message recorder are made anew for each case.
 */
#include "windows/web_server_window.h"

#include "interfaces/tests/recording_message_box.h"
#include "station/tests/free_web_port.h"
#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QFile>
#include <QHostInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Shared by the rows that expect it and by portInUse, which requires a different message.
const QString kInvalid = QStringLiteral("Please specify a valid home directory.");

QString text(const WebServerWindow& window, const char* name) {
  return window.findChild<QLineEdit*>(QLatin1String(name))->text();
}

bool enabled(const WebServerWindow& window, const char* name) {
  return window.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
}

/// Takes the right to bind ports below 1024 from this thread while it lives, as for a user
/// who is not root; gives it back when it goes.
class WithoutBindRights {
public:
  // Clears one bit in the effective set only. The permitted set keeps it, and that is what allows
  // the destructor to raise it again. The capset call replaces the thread's sets as a whole, so
  // they are read first and written back with this one change.
  WithoutBindRights() {
    if (syscall(SYS_capget, &header_, data_) == 0) {
      saved_ = data_[0].effective;
      data_[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
      changed_ = syscall(SYS_capset, &header_, data_) == 0;
    }
  }
  ~WithoutBindRights() {
    // Nothing is restored unless the change went through; otherwise the saved value may never have
    // been read.
    if (changed_) {
      data_[0].effective = saved_;
      syscall(SYS_capset, &header_, data_);
    }
  }
  WithoutBindRights(const WithoutBindRights&) = delete;
  WithoutBindRights& operator=(const WithoutBindRights&) = delete;

private:
  // Process id 0 means the calling thread. The right is therefore missing on this thread alone,
  // and the server has to bind its port here.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data_[_LINUX_CAPABILITY_U32S_3]{};
  uint32_t saved_ = 0;
  bool changed_ = false;
};

/// The station's web server loaded and its window over it, as the station makes them.
struct LoadedWebServer {
  // The window is built over the server, so the server is declared first and destroyed last.
  LoadedWebServer(const QString& imagePath, int32_t port, MessageBox& box)
      : web(imagePath, port, box), window(web) {}
  StationWebServer web;
  WebServerWindow window;
};

} // namespace

class WebservTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void homeDirectory_data();
  void homeDirectory();
  void portInUse();
  void unusablePortIsRefused_data();
  void unusablePortIsRefused();
  void protectedPortSaysWhatToDo();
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

// The home directory is the target up to its last separator, with trailing separators removed:
// "cam///" gives "cam", while "/pic.jpg" keeps "/". A target without a separator is taken whole,
// so "pic.jpg" is looked up as a directory and refused.
void WebservTest::homeDirectory_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("homeDir");
  // The one message box shown; none when the server listens.
  QTest::addColumn<QString>("message");

  const QString cam = dir_.filePath("cam");
  QTest::newRow("image in a directory") << cam + "/pic.jpg" << cam << QString();
  QTest::newRow("trailing separators removed") << cam + "///" << cam << QString();
  QTest::newRow("image at the root serves the root") << "/pic.jpg"
                                                     << "/" << QString();
  QTest::newRow("empty: no home directory") << ""
                                            << "" << kInvalid;
  QTest::newRow("directory missing")
      << dir_.filePath("gone/pic.jpg") << dir_.filePath("gone") << kInvalid;
  QTest::newRow("no directory part") << "pic.jpg"
                                     << "pic.jpg" << kInvalid;
  QTest::newRow("a file, not a directory") << cam + "/pic.jpg/x" << cam + "/pic.jpg" << kInvalid;
  // Here the path leads through a file, so the lookup itself fails with the system's own text,
  // unlike a directory that is just missing.
  QTest::newRow("other failure shows its description")
      << cam + "/pic.jpg/x/y.jpg" << cam + "/pic.jpg/x" << QStringLiteral("Not a directory");
}

void WebservTest::homeDirectory() {
  QFETCH(QString, target);
  QFETCH(QString, homeDir);
  QFETCH(QString, message);
  // An empty message stands for success, and the expected state of both buttons follows from this
  // one flag.
  const bool listening = message.isEmpty();
  RecordingMessageBox box;
  const LoadedWebServer loaded(target, FreeWebPort(), box);
  const WebServerWindow& window = loaded.window;
  QCOMPARE(text(window, "tHomeDir"), homeDir);
  QCOMPARE(window.isListening(), listening);
  QCOMPARE(enabled(window, "bStart"), !listening);
  QCOMPARE(enabled(window, "bStop"), listening);
  QCOMPARE(box.texts, listening ? QStringList() : QStringList{message});
  // Expects one Ok for each message shown, so the list is empty when the server listens.
  QCOMPARE(box.buttons, QList<MessageButtons>(box.texts.size(), MessageButtons::Ok));
  QVERIFY(window.isHidden());
}

void WebservTest::portInUse() {
  QTcpServer blocker;
  QVERIFY(blocker.listen(QHostAddress::Any, static_cast<quint16>(FreeWebPort())));
  RecordingMessageBox box;
  const LoadedWebServer loaded(dir_.filePath("cam/pic.jpg"), blocker.serverPort(), box);
  const WebServerWindow& window = loaded.window;
  QVERIFY(!window.isListening());
  QCOMPARE(box.texts.size(), 1);
  // The wording is left open; it must only be some text other than the one about the home
  // directory. The size check above makes the index valid.
  QVERIFY(box.texts[0] != kInvalid && !box.texts[0].isEmpty());
  QCOMPARE(box.titles, QStringList{QString::fromLatin1(MessageBox::kDefaultTitle)});
  QVERIFY(enabled(window, "bStart"));
  QVERIFY(!enabled(window, "bStop"));
}

// The usable range is 1 to 32767, so 0 and 32768 are the first values outside it at either end.
void WebservTest::unusablePortIsRefused_data() {
  QTest::addColumn<int32_t>("port");
  QTest::newRow("a stored -1") << -1;
  QTest::newRow("a value that loaded as 0") << 0;
  QTest::newRow("above 32767") << 32768;
}

void WebservTest::unusablePortIsRefused() {
  QFETCH(int32_t, port);
  RecordingMessageBox box;
  const LoadedWebServer loaded(dir_.filePath("cam/pic.jpg"), port, box);
  const WebServerWindow& window = loaded.window;
  QVERIFY(!window.isListening());
  QCOMPARE(box.texts, QStringList{QStringLiteral("The web server port %1 cannot be used; choose a "
                                                 "port from 1 to 32767 in the options or the "
                                                 "settings file.")
                                      .arg(port)});
  QVERIFY(enabled(window, "bStart"));
  QVERIFY(!enabled(window, "bStop"));
}

void WebservTest::protectedPortSaysWhatToDo() {
  QFile start(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
  // The kernel lets any user bind ports from this number up. At 80 or below, taking the right away
  // would change nothing, so the case cannot be tested there.
  if (start.open(QIODevice::ReadOnly) && start.readAll().trimmed().toInt() <= 80) {
    QSKIP("this system lets every user bind port 80");
  }
  // Declared before the server, so the right is gone while the server tries to bind and comes back
  // only after it is destroyed.
  const WithoutBindRights user;
  RecordingMessageBox box;
  const LoadedWebServer loaded(dir_.filePath("cam/pic.jpg"), 80, box);
  const WebServerWindow& window = loaded.window;
  QVERIFY(!window.isListening());
  QCOMPARE(box.texts, QStringList{QStringLiteral("Port 80 needs administrator rights; choose a "
                                                 "port above 1023 in the options or the settings "
                                                 "file")});
}

void WebservTest::servesAndLogsInTheWindow() {
  RecordingMessageBox box;
  const LoadedWebServer loaded(dir_.filePath("cam/pic.jpg"), FreeWebPort(), box);
  const WebServerWindow& window = loaded.window;
  QCOMPARE(window.windowTitle(), QStringLiteral("Web Server Demo"));
  QCOMPARE(text(window, "tHostName"), QHostInfo::localHostName());
  // The dates in the reply change from run to run, so they are masked before the comparison.
  QCOMPARE(datesMasked(fetch(window.listeningPort(), "GET /pic.jpg HTTP/1.0\r\n\r\n")),
           fileOk("image/jpeg", "picture"));
  // The first 15 bytes are exactly the status line "HTTP/1.0 200 OK"; the rest is not compared.
  QCOMPARE(fetch(window.listeningPort(), "GET / HTTP/1.0\r\n\r\n").left(15),
           QByteArray("HTTP/1.0 200 OK"));
  const auto* lLog = window.findChild<QListWidget*>(QStringLiteral("lLog"));
  // Two requests were made, so there are two lines, oldest first. Only their ends are compared
  // below.
  QCOMPARE(lLog->count(), 2);
  QCOMPARE(lLog->item(0)->text(), window.accessLog().lines()[0]);
  QVERIFY(lLog->item(0)->text().endsWith(QStringLiteral("] \"GET /pic.jpg\"")));
  QVERIFY(lLog->item(1)->text().endsWith(QStringLiteral("] \"GET /\"")));
}

void WebservTest::stopStartAndUnload() {
  RecordingMessageBox box;
  // Held by pointer so that the test can destroy server and window midway.
  auto loaded = std::make_unique<LoadedWebServer>(dir_.filePath("cam/pic.jpg"), FreeWebPort(), box);
  WebServerWindow* window = &loaded->window;
  // Read while the server still listens, to have a port to try after the stop.
  const quint16 port = window->listeningPort();
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("bStop")), Qt::LeftButton);
  QVERIFY(!window->isListening());
  QVERIFY(!RawClient(port).isConnected());
  window->startServer();
  QVERIFY(window->isListening());
  // A connection open when the window goes ends with it.
  RawClient open(window->listeningPort());
  // Without this check, a connection that never opened could pass for one that the unload closed.
  QVERIFY(open.isConnected());
  loaded.reset();
  QVERIFY(open.waitClosed());
  QVERIFY(box.texts.isEmpty());
}

void WebservTest::unloadDuringResponse() {
  // The options can be applied while a response waits for a slow client; unloading the window
  // then must drop that response and close its connection.
  constexpr qsizetype kBig = qsizetype{8} * 1024 * 1024;
  writeFile(dir_.filePath("cam/big.bin"), patternBytes(kBig));
  RecordingMessageBox box;
  auto loaded = std::make_unique<LoadedWebServer>(dir_.filePath("cam/pic.jpg"), FreeWebPort(), box);
  WebServerWindow* window = &loaded->window;
  SlowReader reader(window->listeningPort(), "GET /big.bin HTTP/1.0\r\n\r\n");
  // Fires from the event loop while pollUntil waits, 300 ms after the request. From then on
  // `window` points to a destroyed object and must not be used.
  QTimer::singleShot(300ms, [&] { loaded.reset(); });
  QVERIFY(pollUntil([&] { return loaded == nullptr; }));
  // Fewer bytes than the file holds shows that the response was cut off, and that readToEnd
  // returns shows that the connection ended.
  QVERIFY(reader.readToEnd().size() < kBig);
}

QTEST_MAIN(WebservTest)
#include "web_server_window_test.moc"
