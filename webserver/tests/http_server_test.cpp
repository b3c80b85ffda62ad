#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QByteArray kCam = "\xff\xd8\xff\xe0 a small picture \xff\xd9";
const QByteArray kRefusal =
    "HTTP/1.0 500 Server Error\r\n\r\nServer Error: \"..\"'s not accepted in path.\r\n";

QByteArray ok(const QByteArray& type, const QByteArray& body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + body;
}

QByteArray serverError(const QByteArray& description) {
  return "HTTP/1.0 500 Server Error\r\n\r\nServer Error: " + description + "\r\n";
}

QByteArray get(const QByteArray& path) {
  return "GET " + path + " HTTP/1.0\r\n\r\n";
}

/// The lines of an index response between its heading and "</pre>", sorted, since entries come
/// in the file system's order.
QList<QByteArray> indexEntries(const QByteArray& response) {
  QList<QByteArray> lines = response.split('\n');
  const auto heading = std::find_if(lines.begin(), lines.end(),
                                    [](const QByteArray& l) { return l.contains("Index of:"); });
  const auto end = std::find(lines.begin(), lines.end(), QByteArray("</pre>\r"));
  if (heading == lines.end() || end == lines.end()) {
    return {};
  }
  QList<QByteArray> entries(heading + 1, end);
  std::sort(entries.begin(), entries.end());
  return entries;
}

} // namespace

class HttpServerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void responses_data();
  void responses();
  void directoryIndex();
  void indexEntryAttributes();
  void unreadableFile();
  void unreadableDirectory();
  void directoryThatCannotBeOpened();
  void accessLogLine();
  void twoClientsInterleaved();
  void slotStatesAndReusedIdentifiers();
  void longHeaderLine();
  void clientLeavingMidResponse();
  void stalledReaderIsCut();
  void requestTimeout();
  void connectionBeyondLimit();

private:
  TestServer server_;
  QTemporaryDir outside_;
  QByteArray big_;
};

void HttpServerTest::initTestCase() {
  big_ = patternBytes(8 * 1024 * 1024);
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"cam.jpg", kCam},
      {"a..b.jpg", "x"},
      {"b.jpg", "b"},
      {".hidden.jpg", "hidden"},
      {"index.html", "<html>"},
      {"INDEX.HTM", "<HTML>"},
      {"notes.txt", "notes"},
      {"anim.gif", "GIF89a"},
      {"data.bin", "\x01\x02"},
      {"my%20pic.jpg", "percent"},
      {"empty.jpg", ""},
      {"f16384.bin", patternBytes(16384)},
      {"f16385.bin", patternBytes(16385)},
      {"big.bin", big_},
      {"idx/cam.jpg", kCam},
      {"special/a&b<c>.txt", "1"},
      {"special/q\"'.txt", "2"},
      {"special/.dot", "3"},
      {"special/plain/f", "4"},
      {"special/ro/f", "5"},
      {"odd<&>dir/f", "6"},
  };
  for (const auto& file : files) {
    writeFile(server_.path(QString::fromUtf8(file.name)), file.bytes);
  }
  QVERIFY(QDir().mkpath(server_.path("old")));
  QVERIFY(QDir().mkpath(server_.path("idx/old")));
  QVERIFY(QFile::setPermissions(server_.path("special/ro"),
                                QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup));
  QVERIFY(QFile::link(server_.path("special/plain"), server_.path("special/link")));
  // Links that leave the home directory, and links that stay inside it.
  writeFile(outside_.filePath("passwd"), "secret");
  writeFile(outside_.filePath("tree/secret.txt"), "secret");
  QVERIFY(QFile::link(outside_.filePath("passwd"), server_.path("pw")));
  QVERIFY(QFile::link(outside_.filePath("tree"), server_.path("outdir")));
  QVERIFY(QFile::link(server_.path("cam.jpg"), server_.path("inlink.jpg")));
  QVERIFY(QFile::link(server_.path("idx"), server_.path("special/indir")));
  QCOMPARE(::mkfifo(QFile::encodeName(server_.path("special/fifo")).constData(), 0600), 0);
}

void HttpServerTest::responses_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("expected");

  const QByteArray camOk = ok("image/jpeg", kCam);
  const QByteArray oldMoved =
      "HTTP/1.0 302 Found\r\nLocation: http://station.test/old/\r\n\r\nDocument moved.\r\n";
  QTest::newRow("file") << get("/cam.jpg") << camOk;
  QTest::newRow("query cut") << QByteArray("GET /cam.jpg?x=1 HTTP/1.0\r\nHost: a\r\n\r\n") << camOk;
  QTest::newRow("HEAD like GET") << QByteArray("HEAD /cam.jpg HTTP/1.0\r\n\r\n") << camOk;
  QTest::newRow("POST like GET, body unread")
      << QByteArray("POST /cam.jpg HTTP/1.0\r\nContent-Length: 5\r\n\r\nab\r\n\r\n") << camOk;
  QTest::newRow("no version") << QByteArray("GET /cam.jpg\r\n\r\n") << camOk;
  QTest::newRow("hidden file by name") << get("/.hidden.jpg") << ok("image/jpeg", "hidden");
  QTest::newRow("no percent-decoding") << get("/my%20pic.jpg") << ok("image/jpeg", "percent");
  QTest::newRow(".html is octet-stream")
      << get("/index.html") << ok("application/octet-stream", "<html>");
  QTest::newRow("HTM any case") << get("/INDEX.HTM") << ok("text/html", "<HTML>");
  QTest::newRow("txt") << get("/notes.txt") << ok("text/plain", "notes");
  QTest::newRow("gif") << get("/anim.gif") << ok("image/gif", "GIF89a");
  QTest::newRow("other") << get("/data.bin") << ok("application/octet-stream", "\x01\x02");
  QTest::newRow("empty file") << get("/empty.jpg") << ok("image/jpeg", "");
  QTest::newRow("one chunk") << get("/f16384.bin")
                             << ok("application/octet-stream", patternBytes(16384));
  QTest::newRow("chunk and a byte")
      << get("/f16385.bin") << ok("application/octet-stream", patternBytes(16385));
  QTest::newRow("directory redirect") << get("/old") << oldMoved;
  QTest::newRow("doubled separators kept in Location")
      << get("//old")
      << QByteArray("HTTP/1.0 302 Found\r\nLocation: http://station.test//old/"
                    "\r\n\r\nDocument moved.\r\n");
  QTest::newRow("empty Path redirects to /")
      << QByteArray("GET  HTTP/1.0\r\n\r\n")
      << QByteArray("HTTP/1.0 302 Found\r\nLocation: http://station.test/\r\n\r\n"
                    "Document moved.\r\n");
  QTest::newRow("parent step") << get("/a/../b.jpg") << kRefusal;
  QTest::newRow("dots inside a name") << get("/a..b.jpg") << kRefusal;
  QTest::newRow("bare CR") << QByteArray("GET /old\rSet-Cookie:x HTTP/1.0\r\n\r\n") << kRefusal;
  QTest::newRow("NUL") << QByteArray("GET /cam.jpg\0.txt HTTP/1.0\r\n\r\n", 31) << kRefusal;
  QTest::newRow("tab") << get("/cam\t.jpg") << kRefusal;
  QTest::newRow("DEL") << get("/cam\x7f.jpg") << kRefusal;
  QTest::newRow("missing file") << get("/missing.jpg") << serverError("No such file or directory");
  QTest::newRow("link to a file outside") << get("/pw") << serverError("No such file or directory");
  QTest::newRow("through a directory link outside")
      << get("/outdir/secret.txt") << serverError("No such file or directory");
  QTest::newRow("index of a directory link outside")
      << get("/outdir/") << serverError("No such file or directory");
  QTest::newRow("link inside") << get("/inlink.jpg") << camOk;
  QTest::newRow("through a directory link inside") << get("/special/indir/cam.jpg") << camOk;
  QTest::newRow("below a file") << get("/cam.jpg/x") << serverError("Not a directory");
}

void HttpServerTest::responses() {
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, expected);
  QCOMPARE(fetch(server_.port, request), expected);
}

void HttpServerTest::directoryIndex() {
  const QByteArray head = ok("text/html", "<pre>\r\n\r\n  <b>Index of: /idx/</b><hr size=0>\r\n");
  const QByteArray dir = "    <b><a href=old>[old]</a></b>\r\n";
  const QByteArray file = "    <a href=cam.jpg>cam.jpg</a>\r\n";
  const QByteArray response = fetch(server_.port, get("/idx/"));
  QVERIFY2(response == head + dir + file + "</pre>\r\n" ||
               response == head + file + dir + "</pre>\r\n",
           response.constData());
}

void HttpServerTest::indexEntryAttributes() {
  // Names are escaped; dot-files, pipes and the like are left out; a read-only or linked
  // directory carries a further attribute and is listed like a file.
  const QList<QByteArray> expected{
      "    <a href=a&amp;b&lt;c&gt;.txt>a&amp;b&lt;c&gt;.txt</a>\r",
      "    <a href=indir>indir</a>\r",
      "    <a href=link>link</a>\r",
      "    <a href=q&quot;&#39;.txt>q&quot;&#39;.txt</a>\r",
      "    <a href=ro>ro</a>\r",
      "    <b><a href=plain>[plain]</a></b>\r",
  };
  QCOMPARE(indexEntries(fetch(server_.port, get("/special/"))), expected);
  QVERIFY(fetch(server_.port, get("/odd<&>dir/"))
              .contains("  <b>Index of: /odd&lt;&amp;&gt;dir/</b><hr size=0>\r\n"));
}

void HttpServerTest::unreadableFile() {
  // A socket in the tree is no directory, and opening it for reading fails for root as well.
  const QByteArray name = QFile::encodeName(server_.path("socket.jpg"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(name.begin(), name.end(), address.sun_path);
  QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  QCOMPARE(fetch(server_.port, get("/socket.jpg")),
           ok("image/jpeg", serverError("No such device or address")));
  ::close(fd);
}

void HttpServerTest::unreadableDirectory() {
  if (runningAsRoot()) {
    QSKIP("permissions do not stop root");
  }
  QVERIFY(QDir().mkpath(server_.path("locked")));
  QVERIFY(QFile::setPermissions(server_.path("locked"), {}));
  QCOMPARE(fetch(server_.port, get("/locked/")), serverError("Permission denied"));
}

void HttpServerTest::directoryThatCannotBeOpened() {
  // With no descriptor left the directory exists but cannot be opened: the failure is the
  // whole response, since no part of the index has gone out before it.
  const std::size_t before = server_.log.lines().size();
  RawClient client(server_.port);
  QTRY_COMPARE(server_.log.lines().size(), before + 1);
  rlimit saved{};
  QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = ::dup(0);
  ::close(lowestFree);
  rlimit exhausted = saved;
  exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  client.send(get("/idx/"));
  const QByteArray response = client.readUntilClosed();
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  QCOMPARE(response, QByteArray("HTTP/1.0 500 Server Error\r\nContent-Type: text/html\r\n\r\n"
                                "Error: Too many open files\r\n"));
}

void HttpServerTest::accessLogLine() {
  fetch(server_.port, get("/cam.jpg?x=1"));
  static const QRegularExpression line(
      R"(^ 127\.0\.0\.1 \[(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)\] "GET /cam\.jpg"$)");
  const QRegularExpressionMatch match = line.match(server_.newestLogLine());
  QVERIFY2(match.hasMatch(), qPrintable(server_.newestLogLine()));
  const QDateTime at = QDateTime::fromString(match.captured(1), u"MM-dd-yyyy HH:mm:ss");
  QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 60);
}

void HttpServerTest::twoClientsInterleaved() {
  const std::size_t before = server_.log.lines().size();
  RawClient first(server_.port);
  RawClient second(server_.port);
  QTRY_COMPARE(server_.log.lines().size(), before + 2);
  first.send(get("/cam.jpg"));
  QTRY_VERIFY(server_.newestLogLine().contains("GET /cam.jpg"));
  second.send(get("/notes.txt"));
  QCOMPARE(first.readUntilClosed(), ok("image/jpeg", kCam));
  QCOMPARE(second.readUntilClosed(), ok("text/plain", "notes"));
  // Both request parts land on the newest line, whichever connection it belongs to.
  const auto& lines = server_.log.lines();
  QVERIFY(lines[lines.size() - 2].endsWith(QLatin1Char(']')));
  QVERIFY(lines.back().endsWith(QStringLiteral("] \"GET /cam.jpg\" \"GET /notes.txt\"")));
}

void HttpServerTest::slotStatesAndReusedIdentifiers() {
  RawClient client(server_.port);
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::RequestLine);
  const quint64 firstSerial = server_.handler.slot(1).serial;
  client.send("GET /cam.jpg HTTP/1.0\r\n");
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Headers);
  QCOMPARE(server_.handler.slot(1).Method, QByteArray("GET"));
  QCOMPARE(server_.handler.slot(1).Path, QByteArray("/cam.jpg"));
  client.send("\r\n");
  QCOMPARE(client.readUntilClosed(), ok("image/jpeg", kCam));
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Idle);
  QVERIFY(server_.handler.slot(1).Path.isEmpty());

  RawClient next(server_.port);
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::RequestLine);
  QVERIFY(server_.handler.slot(1).serial != firstSerial);
}

void HttpServerTest::longHeaderLine() {
  const QByteArray request =
      "GET /cam.jpg HTTP/1.0\r\nCookie: " + QByteArray(20000, 'a') + "\r\n\r\n";
  QCOMPARE(fetch(server_.port, request), ok("image/jpeg", kCam));
}

void HttpServerTest::clientLeavingMidResponse() {
  RawClient leaving(server_.port);
  leaving.abortAfter(100000);
  leaving.send(get("/big.bin"));
  QVERIFY(leaving.waitClosed());
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Idle);
  QCOMPARE(fetch(server_.port, get("/cam.jpg")), ok("image/jpeg", kCam));
}

void HttpServerTest::stalledReaderIsCut() {
  // The response waits for buffer room; once the client has taken nothing for the time-out the
  // connection is cut, the response is dropped and the slot is free again.
  TestServer quick({.requestTimeout = 300ms});
  writeFile(quick.path("big.bin"), big_);
  SlowReader reader(quick.port, get("/big.bin"));
  QTRY_COMPARE_WITH_TIMEOUT(quick.log.lines().size(), std::size_t{1}, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(quick.handler.slot(1).State, SlotState::Idle, 10000);
  QCOMPARE(fetch(quick.port, get("/big.bin")).size(), ok("application/octet-stream", big_).size());
}

void HttpServerTest::requestTimeout() {
  TestServer quick({.requestTimeout = 300ms});
  RawClient silent(quick.port);
  RawClient unfinished(quick.port);
  unfinished.send("GET /cam.jpg HTTP/1.0\r\nHost: a\r\n");
  QVERIFY(silent.waitClosed());
  QCOMPARE(unfinished.readUntilClosed(), QByteArray());
  QCOMPARE(quick.handler.slot(1).State, SlotState::Idle);
  QCOMPARE(quick.handler.slot(2).State, SlotState::Idle);
}

void HttpServerTest::connectionBeyondLimit() {
  TestServer small({.maxConnections = 2});
  writeFile(small.path("cam.jpg"), kCam);
  RawClient first(small.port);
  RawClient second(small.port);
  QTRY_COMPARE(small.log.lines().size(), std::size_t{2});
  const SlowReader third(small.port, {});
  QVERIFY(pollUntil([&] { return third.closedWithoutData(); }));
  QCOMPARE(small.log.lines().size(), std::size_t{2});
  first.send(get("/cam.jpg"));
  second.send(get("/cam.jpg"));
  QCOMPARE(first.readUntilClosed(), ok("image/jpeg", kCam));
  QCOMPARE(second.readUntilClosed(), ok("image/jpeg", kCam));
  QCOMPARE(fetch(small.port, get("/cam.jpg")), ok("image/jpeg", kCam));
}

QTEST_GUILESS_MAIN(HttpServerTest)
#include "http_server_test.moc"
