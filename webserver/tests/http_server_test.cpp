/*
 * Sends raw requests to a server in the same process and compares the responses, mostly byte for
 * byte with the dates masked: files, indexes, redirects, conditional requests and refusals, then
 * the access log and clients that stall, leave or come in excess. Many tests share one server
 * whose home directory initTestCase fills, and files added by a test stay there for later ones.
 * Tests that need another time-out, another connection limit or a tree of their own start a
 * separate server. Those that look at slot 1 of the shared server need earlier connections to be
 * over.
 */
#include "webserver/tests/link_swap_race.h"
#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The blank after \xe0 ends the escape; without it the letter a would be read as one more hex
// digit.
const QByteArray kCam = "\xff\xd8\xff\xe0 a small picture \xff\xd9";
// Expected alike for two dots in a row, control bytes and broken percent escapes, so the text
// speaks of ".." even where the request has none.
const QByteArray kRefusal =
    "HTTP/1.0 500 Server Error\r\n\r\nServer Error: \"..\"'s not accepted in path.\r\n";

/// A whole exchange, the dates of its head masked.
QByteArray fetched(quint16 port, const QByteArray& request) {
  return datesMasked(fetch(port, request));
}

QByteArray serverError(const QByteArray& description) {
  return "HTTP/1.0 500 Server Error\r\n\r\nServer Error: " + description + "\r\n";
}

// Also the answer for links that lead out of the home directory, so a client cannot tell them from
// names that do not exist.
const QByteArray kNotFound =
    "HTTP/1.0 404 Not Found\r\n\r\nServer Error: No such file or directory\r\n";
const QByteArray kHtml = "text/html; charset=utf-8";
/// Tue, 07 May 2024 16:42:16 GMT.
constexpr qint64 kTaken = 1715100136;
const QByteArray kNotImplemented = "HTTP/1.0 501 Not Implemented\r\nAllow: GET, HEAD\r\n\r\n"
                                   "Server Error: Only GET and HEAD are implemented.\r\n";
const QByteArray kBadRequest = "HTTP/1.0 400 Bad Request\r\n\r\n"
                               "Server Error: The request target must begin with \"/\".\r\n";
const QByteArray kNotServed = "HTTP/1.0 403 Forbidden\r\n\r\n"
                              "Server Error: Only files and directories are served.\r\n";

QByteArray movedTo(const QByteArray& location) {
  return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\n\r\nDocument moved.\r\n";
}

QByteArray get(const QByteArray& path) {
  return "GET " + path + " HTTP/1.0\r\n\r\n";
}

// The Accept line shows that Host is found when it is not the first header.
QByteArray getWithHost(const QByteArray& path, const QByteArray& host) {
  return "GET " + path + " HTTP/1.0\r\nAccept: */*\r\nHost: " + host + "\r\n\r\n";
}

// The head of an index has neither a length nor dates, so the closing of the connection marks the
// end of the body.
QByteArray indexOk(const QByteArray& body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + kHtml + "\r\n\r\n" + body;
}

/// The links of an index response's lines between its heading and "</pre>", in their order,
/// each without the columns after it.
QList<QByteArray> indexEntries(const QByteArray& response) {
  QList<QByteArray> lines = response.split('\n');
  const auto heading = std::find_if(lines.begin(), lines.end(),
                                    [](const QByteArray& l) { return l.contains("Index of:"); });
  // Splitting at LF leaves the CR on every line, so the end marker has to include it.
  const auto end = std::find(lines.begin(), lines.end(), QByteArray("</pre>\r"));
  // If a marker is missing the list is empty, which the caller's comparison shows as a difference.
  if (heading == lines.end() || end == lines.end()) {
    return {};
  }
  QList<QByteArray> entries(heading + 1, end);
  for (QByteArray& entry : entries) {
    // The 4 is the length of "</a>". A directory in bold has "</b>" right behind it, which is
    // another 4 to keep; the blanks, size and time after that are cut off.
    const qsizetype close = entry.indexOf("</a>") + 4;
    entry.truncate(entry.mid(close).startsWith("</b>") ? close + 4 : close);
  }
  return entries;
}

/// Sets the last change of a file or directory.
bool setModified(const QString& path, qint64 secondsSinceEpoch) {
  // Sets the access time too. The nanoseconds are zero because HTTP dates carry whole seconds, so
  // the comparisons are exact.
  const timespec times[2]{{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class HttpServerTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls initTestCase before the first test and cleanupTestCase after the last, and runs
  // the tests in the order of their declaration.
  void initTestCase();
  void cleanupTestCase();
  void responses_data();
  void responses();
  void redirectNamesWhatTheClientReached_data();
  void redirectNamesWhatTheClientReached();
  void fileHeadTellsCachesAboutTheFile();
  void conditionalRequest_data();
  void conditionalRequest();
  void directoryIndex();
  void indexEntryAttributes();
  void indexLeavesOutLinksOutside();
  void deviceNode();
  void unreadableDirectory();
  void directoryThatCannotBeOpened();
  void accessLogLine_data();
  void accessLogLine();
  void twoClientsInterleaved();
  void slotStatesAndReusedIdentifiers();
  void longHeaderLine();
  void clientLeavingMidResponse();
  void stalledReaderIsCut();
  void requestTimeout();
  void connectionBeyondLimit();
  void newcomerTakesASlotOfTheBusiestAddress();
  void linkSwappedWhileServed();

private:
  TestServer server_;
  // Lies apart from the home directory and holds what the links out of it lead to. Its text
  // "secret" must not turn up in a response.
  QTemporaryDir outside_;
  // Kept as a member because its size is compared later and another server gets a copy.
  QByteArray big_;
  // Open from initTestCase to cleanupTestCase, so the pipe keeps a writer and its unread bytes
  // while the tests run.
  int fifoWriter_ = -1;
  int socket_ = -1;
};

// A check that fails here ends the preparation, and Qt Test then runs none of the tests, since
// they count on the complete tree.
void HttpServerTest::initTestCase() {
  // 8 MiB, so that the response is still being sent when a client leaves or stops reading. The
  // braces make the product a qsizetype from its first factor on.
  big_ = patternBytes(qsizetype{8} * 1024 * 1024);
  // Some names come in pairs on purpose. With both "my%20pic.jpg" and "my pic.jpg" present, a path
  // decoded never, once or twice serves different bytes. The files of 16384 and 16385 bytes end at
  // a chunk's edge and one byte past it.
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
      {"my pic.jpg", "space"},
      {"\xc3\xa9t\xc3\xa9.txt", "summer"},
      {"page.jpeg", "jpeg"},
      {"shot.PNG", "png"},
      {"logo.svg", "<svg/>"},
      {"app.js", "js"},
      {"backup.tar.gz", "gz"},
      {"nohtm", "no extension"},
      {"empty.jpg", ""},
      {"f16384.bin", patternBytes(16384)},
      {"f16385.bin", patternBytes(16385)},
      {"big.bin", big_},
      {"idx/cam.jpg", kCam},
      {"special/a&b<c>.txt", "1"},
      {"special/q\"'.txt", "2"},
      {"special/.dot", "3"},
      {"special/plain/f", "4"},
      {"special/sub dir/f", "7"},
      {"special/hash#x", "8"},
      {"special/100%.txt", "9"},
      {"special/ro/f", "5"},
      {"odd<&>dir/f", "6"},
  };
  for (const auto& file : files) {
    // Parent directories such as idx are made nowhere before this, so writeFile() has to create
    // them.
    writeFile(server_.path(QString::fromUtf8(file.name)), file.bytes);
  }
  // A name that is not UTF-8, written with its exact bytes.
  const QByteArray notUtf8 = QFile::encodeName(server_.path("special")) + "/\xff.txt";
  // Goes through open() because the byte 0xff does not survive a conversion to QString. On a file
  // system that takes nothing but UTF-8 names the check below fails.
  const int fd = ::open(notUtf8.constData(), O_CREAT | O_WRONLY, 0644);
  QVERIFY(fd >= 0);
  ::close(fd);
  QVERIFY(QDir().mkpath(server_.path("old")));
  QVERIFY(QDir().mkpath(server_.path("idx/old")));
  // Done after the file inside was written, since the owner could not create it once the write
  // permission is gone. The index lists this directory without bold.
  QVERIFY(QFile::setPermissions(server_.path("special/ro"),
                                QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup));
  QVERIFY(QFile::link(server_.path("special/plain"), server_.path("special/link")));
  // Links that leave the home directory, and links that stay inside it.
  writeFile(outside_.filePath("passwd"), "secret");
  writeFile(outside_.filePath("tree/secret.txt"), "secret");
  QVERIFY(QFile::link(outside_.filePath("passwd"), server_.path("pw")));
  QVERIFY(QFile::link(outside_.filePath("tree"), server_.path("outdir")));
  QVERIFY(QFile::link(server_.path("cam.jpg"), server_.path("inlink.jpg")));
  // Serves two tests: files are fetched through this link, and the index of special lists it as a
  // directory that is a link.
  QVERIFY(QFile::link(server_.path("idx"), server_.path("special/indir")));
  const QDir home(server_.path(""));
  // The target is stored as it is written and is resolved from the link's own directory, here the
  // home directory, not from the working directory of the test.
  QVERIFY(QFile::link("idx/cam.jpg", server_.path("relink.jpg")));
  QVERIFY(QFile::link(home.relativeFilePath(outside_.filePath("passwd")), server_.path("relpw")));
  // Nobody writes to this pipe, so a plain open for reading would block, and with it the server.
  QCOMPARE(::mkfifo(QFile::encodeName(server_.path("special/fifo")).constData(), 0600), 0);
  // A pipe that a writer holds open, and a socket: neither is opened, read or waited for.
  const QByteArray written = QFile::encodeName(server_.path("writtenfifo"));
  QCOMPARE(::mkfifo(written.constData(), 0600), 0);
  // On Linux, opening a pipe for reading and writing succeeds without waiting for another party.
  // From then on a reader would find a writer and the seven bytes below, so a server that opened
  // the pipe could send them.
  fifoWriter_ = ::open(written.constData(), O_RDWR | O_NONBLOCK);
  QVERIFY(fifoWriter_ >= 0);
  QCOMPARE(::write(fifoWriter_, "waiting", 7), 7);
  const QByteArray socketName = QFile::encodeName(server_.path("socket.jpg"));
  socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The braces zero the structure, which gives a name shorter than sun_path its closing NUL.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(socketName.begin(), socketName.end(), address.sun_path);
  // bind() alone creates the socket's name in the directory; nothing needs to listen on it.
  QCOMPARE(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

void HttpServerTest::cleanupTestCase() {
  ::close(fifoWriter_);
  ::close(socket_);
}

void HttpServerTest::responses_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("expected");

  const QByteArray camOk = fileOk("image/jpeg", kCam);
  // Requests without a Host header are redirected to station.test and the server's port, so the
  // port is part of the expected text.
  const QByteArray port = QByteArray::number(server_.port);
  QTest::newRow("file") << get("/cam.jpg") << camOk;
  QTest::newRow("query cut") << QByteArray("GET /cam.jpg?x=1 HTTP/1.0\r\nHost: a\r\n\r\n") << camOk;
  // A HEAD gets the head of the matching GET, with the file's real length, and no body.
  QTest::newRow("HEAD: the head alone")
      << QByteArray("HEAD /cam.jpg HTTP/1.0\r\n\r\n") << fileHead("image/jpeg", kCam.size());
  QTest::newRow("HEAD of a large file") << QByteArray("HEAD /big.bin HTTP/1.0\r\n\r\n")
                                        << fileHead("application/octet-stream", big_.size());
  QTest::newRow("HEAD of an index") << QByteArray("HEAD /idx/ HTTP/1.0\r\n\r\n") << indexOk({});
  // Errors, too, lose their text when asked for by HEAD.
  QTest::newRow("HEAD of a missing file") << QByteArray("HEAD /missing.jpg HTTP/1.0\r\n\r\n")
                                          << QByteArray("HTTP/1.0 404 Not Found\r\n\r\n");
  QTest::newRow("HEAD of a directory redirect")
      << QByteArray("HEAD /old HTTP/1.0\r\n\r\n")
      << QByteArray("HTTP/1.0 302 Found\r\nLocation: http://station.test:" + port +
                    "/old/\r\n\r\n");
  // The bytes after the headers hold a blank line of their own. One response is expected, so they
  // are not taken for a second request.
  QTest::newRow("POST, its body unread")
      << QByteArray("POST /cam.jpg HTTP/1.0\r\nContent-Length: 5\r\n\r\nab\r\n\r\n")
      << kNotImplemented;
  QTest::newRow("DELETE") << QByteArray("DELETE /cam.jpg HTTP/1.0\r\n\r\n") << kNotImplemented;
  QTest::newRow("made-up method") << QByteArray("BREW /cam.jpg HTTP/1.0\r\n\r\n")
                                  << kNotImplemented;
  QTest::newRow("methods are case-sensitive")
      << QByteArray("get /cam.jpg HTTP/1.0\r\n\r\n") << kNotImplemented;
  QTest::newRow("target without its leading /") << get("cam.jpg") << kBadRequest;
  QTest::newRow("absolute target") << get("http://station.test/cam.jpg") << kBadRequest;
  QTest::newRow("request line too long")
      << get("/" + QByteArray(5000, 'a') + ".jpg")
      << QByteArray("HTTP/1.0 414 URI Too Long\r\n\r\n"
                    "Server Error: The request line is too long.\r\n");
  // A trailing / asks for a directory. The file exists, so the text differs from that for a
  // missing name though the status is 404 as well.
  QTest::newRow("file with a trailing /")
      << get("/cam.jpg/")
      << QByteArray("HTTP/1.0 404 Not Found\r\n\r\nServer Error: Not a directory\r\n");
  QTest::newRow("link to a file with a trailing /")
      << get("/inlink.jpg/")
      << QByteArray("HTTP/1.0 404 Not Found\r\n\r\nServer Error: Not a directory\r\n");
  QTest::newRow("named pipe") << get("/special/fifo") << kNotServed;
  QTest::newRow("named pipe with a writer") << get("/writtenfifo") << kNotServed;
  QTest::newRow("socket") << get("/socket.jpg") << kNotServed;
  // A request line with no version still gets a full head in the response.
  QTest::newRow("no version") << QByteArray("GET /cam.jpg\r\n\r\n") << camOk;
  QTest::newRow("bare LF line ends") << QByteArray("GET /cam.jpg HTTP/1.0\nHost: a\n\n") << camOk;
  QTest::newRow("hidden file by name") << get("/.hidden.jpg") << fileOk("image/jpeg", "hidden");
  QTest::newRow("percent-decoded") << get("/my%20pic.jpg") << fileOk("image/jpeg", "space");
  QTest::newRow("encoded percent") << get("/my%2520pic.jpg") << fileOk("image/jpeg", "percent");
  QTest::newRow("encoded UTF-8, lower-case hex")
      << get("/%c3%a9t%C3%A9.txt") << fileOk("text/plain; charset=utf-8", "summer");
  // The Path is decoded before it is looked up, so %2F separates directories just as / does.
  QTest::newRow("encoded separator") << get("/idx%2Fcam.jpg") << camOk;
  QTest::newRow(".html") << get("/index.html") << fileOk(kHtml, "<html>");
  QTest::newRow("HTM any case") << get("/INDEX.HTM") << fileOk(kHtml, "<HTML>");
  QTest::newRow("txt") << get("/notes.txt") << fileOk("text/plain; charset=utf-8", "notes");
  QTest::newRow("gif") << get("/anim.gif") << fileOk("image/gif", "GIF89a");
  QTest::newRow("jpeg") << get("/page.jpeg") << fileOk("image/jpeg", "jpeg");
  QTest::newRow("PNG any case") << get("/shot.PNG") << fileOk("image/png", "png");
  QTest::newRow("svg") << get("/logo.svg") << fileOk("image/svg+xml", "<svg/>");
  QTest::newRow("js") << get("/app.js") << fileOk("text/javascript", "js");
  QTest::newRow("only the last extension")
      << get("/backup.tar.gz") << fileOk("application/octet-stream", "gz");
  QTest::newRow("no extension") << get("/nohtm")
                                << fileOk("application/octet-stream", "no extension");
  QTest::newRow("other") << get("/data.bin") << fileOk("application/octet-stream", "\x01\x02");
  QTest::newRow("empty file") << get("/empty.jpg") << fileOk("image/jpeg", "");
  // Exactly one chunk: the response must end cleanly when the file ends together with the chunk.
  // The next row leaves a single byte for a second chunk.
  QTest::newRow("one chunk") << get("/f16384.bin")
                             << fileOk("application/octet-stream", patternBytes(16384));
  QTest::newRow("chunk and a byte")
      << get("/f16385.bin") << fileOk("application/octet-stream", patternBytes(16385));
  QTest::newRow("directory redirect")
      << get("/old") << movedTo("http://station.test:" + port + "/old/");
  // The Path goes back as it was sent. Since scheme and host precede it, the doubled separator
  // cannot be read as the start of a host name.
  QTest::newRow("doubled separators kept in Location")
      << get("//old") << movedTo("http://station.test:" + port + "//old/");
  // Two blanks in a row leave an empty Path between them, which is treated as the home directory
  // without its trailing /.
  QTest::newRow("empty Path redirects to /")
      << QByteArray("GET  HTTP/1.0\r\n\r\n") << movedTo("http://station.test:" + port + "/");
  QTest::newRow("Host header in any case, blanks around it, bare LF")
      << QByteArray("GET /old HTTP/1.0\nhost:  cam.example \n\n")
      << movedTo("http://cam.example/old/");
  // The Path is sent back encoded; a decoded blank would make the Location malformed.
  QTest::newRow("encoded Path kept in Location")
      << get("/special/sub%20dir")
      << movedTo("http://station.test:" + port + "/special/sub%20dir/");
  // Refused although the steps would end at b.jpg inside the home directory: the Path is not
  // resolved first.
  QTest::newRow("parent step") << get("/a/../b.jpg") << kRefusal;
  // This file exists, so the refusal goes by the two adjacent dots alone and not by the steps of
  // the Path.
  QTest::newRow("dots inside a name") << get("/a..b.jpg") << kRefusal;
  // /old is answered with its Path in a Location header, so a CR let through could begin a header
  // chosen by the client.
  QTest::newRow("bare CR") << QByteArray("GET /old\rSet-Cookie:x HTTP/1.0\r\n\r\n") << kRefusal;
  QTest::newRow("NUL") << QByteArray("GET /cam.jpg\0.txt HTTP/1.0\r\n\r\n", 31) << kRefusal;
  QTest::newRow("tab") << get("/cam\t.jpg") << kRefusal;
  QTest::newRow("DEL") << get("/cam\x7f.jpg") << kRefusal;
  // The dots are looked for in the decoded Path, where %2e%2e has become "..".
  QTest::newRow("encoded parent step") << get("/%2e%2e/b.jpg") << kRefusal;
  QTest::newRow("encoded separator to a parent") << get("/idx/..%2fb.jpg") << kRefusal;
  QTest::newRow("encoded backslash") << get("/%2E%2E%5cb.jpg") << kRefusal;
  // A decoded NUL would end the name for system calls at /cam.jpg, a file that exists, while the
  // Path claims another extension.
  QTest::newRow("encoded NUL") << get("/cam.jpg%00.txt") << kRefusal;
  QTest::newRow("encoded CR LF") << get("/old%0d%0aSet-Cookie:x") << kRefusal;
  // An escape needs two hex digits. A broken one is refused rather than taken as literal text.
  QTest::newRow("escape cut short") << get("/cam.jpg%2") << kRefusal;
  QTest::newRow("escape not hex") << get("/cam%zz.jpg") << kRefusal;
  QTest::newRow("missing file") << get("/missing.jpg") << kNotFound;
  QTest::newRow("link to a file outside") << get("/pw") << kNotFound;
  // The link is a step in the middle of the Path here, so looking at the last name alone would not
  // be enough.
  QTest::newRow("through a directory link outside") << get("/outdir/secret.txt") << kNotFound;
  QTest::newRow("index of a directory link outside") << get("/outdir/") << kNotFound;
  QTest::newRow("link inside") << get("/inlink.jpg") << camOk;
  QTest::newRow("through a directory link inside") << get("/special/indir/cam.jpg") << camOk;
  QTest::newRow("relative link inside") << get("/relink.jpg") << camOk;
  QTest::newRow("relative link outside") << get("/relpw") << kNotFound;
  QTest::newRow("below a file")
      << get("/cam.jpg/x")
      << QByteArray("HTTP/1.0 404 Not Found\r\n\r\nServer Error: Not a directory\r\n");
}

void HttpServerTest::responses() {
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, expected);
  QCOMPARE(fetched(server_.port, request), expected);
}

void HttpServerTest::redirectNamesWhatTheClientReached_data() {
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<QByteArray>("authority");
  // A Host that is not accepted is no error: the redirect then names the server's own host and
  // port.
  const QByteArray local = "station.test:" + QByteArray::number(server_.port);
  QTest::newRow("name and port") << QByteArray("cam.example:8080")
                                 << QByteArray("cam.example:8080");
  QTest::newRow("name alone") << QByteArray("cam.example") << QByteArray("cam.example");
  QTest::newRow("IPv4") << QByteArray("127.0.0.1:81") << QByteArray("127.0.0.1:81");
  QTest::newRow("IPv6") << QByteArray("[::1]:8080") << QByteArray("[::1]:8080");
  QTest::newRow("space") << QByteArray("a b") << local;
  QTest::newRow("CR") << QByteArray("a\rSet-Cookie: x") << local;
  // Ports end at 65535, so this is the first number out of range.
  QTest::newRow("port too high") << QByteArray("a:65536") << local;
  QTest::newRow("empty port") << QByteArray("a:") << local;
  QTest::newRow("unbracketed IPv6") << QByteArray("::1") << local;
  // In a URL the part before @ is a user name, so repeating this value would send the client to
  // the host evil.
  QTest::newRow("user part") << QByteArray("me@evil") << local;
  // Four labels of 63 bytes, the longest DNS allows, and three dots: 4 * 63 + 3 = 255 bytes. The
  // port does not count towards it.
  const QByteArray longest = QByteArray(63, 'a') + '.' + QByteArray(63, 'b') + '.' +
                             QByteArray(63, 'c') + '.' + QByteArray(63, 'd');
  QTest::newRow("name of 255 bytes") << longest + ":81" << longest + ":81";
  // The added byte brings the name to 256 and also its last label to 64.
  QTest::newRow("name of 256 bytes") << longest + "e:81" << local;
  // A value too long for one line must not be used in its cut form.
  QTest::newRow("name beyond a line") << QByteArray(5000, 'a') << local;
  QTest::newRow("empty") << QByteArray() << local;
}

void HttpServerTest::redirectNamesWhatTheClientReached() {
  QFETCH(QByteArray, host);
  QFETCH(QByteArray, authority);
  QCOMPARE(fetched(server_.port, getWithHost("/old", host)),
           movedTo("http://" + authority + "/old/"));
}

void HttpServerTest::fileHeadTellsCachesAboutTheFile() {
  writeFile(server_.path("dated.jpg"), "dated");
  // The date is set to a known second because this test reads the unmasked head.
  QVERIFY(setModified(server_.path("dated.jpg"), kTaken));
  const QByteArray response = fetch(server_.port, get("/dated.jpg"));
  QVERIFY2(response.contains("\r\nLast-Modified: Tue, 07 May 2024 16:42:16 GMT\r\n"),
           response.constData());
  static const QRegularExpression dateLine(R"(\r\nDate: ([^\r]*)\r\n)");
  QDateTime date =
      QLocale::c().toDateTime(dateLine.match(QString::fromLatin1(response)).captured(1),
                              QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  // The pattern matches GMT as mere text, so the parsed value counts as local time. Setting the
  // zone keeps the clock reading and makes it UTC, where a conversion would shift it.
  date.setTimeZone(QTimeZone::utc());
  QVERIFY(date.isValid() && qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60);
  // A file dated ahead of the clock is dated no later than the response.
  writeFile(server_.path("ahead.jpg"), "ahead");
  // 86400 seconds put the file a day ahead.
  QVERIFY(setModified(server_.path("ahead.jpg"), QDateTime::currentSecsSinceEpoch() + 86400));
  const QByteArray ahead = fetch(server_.port, get("/ahead.jpg"));
  // The 8 skips "\r\nDate: " and the 29 below is the length of an HTTP date such as "Tue, 07 May
  // 2024 16:42:16 GMT". Taking the date from the same response avoids a difference when the second
  // changes.
  const qsizetype dateAt = ahead.indexOf("\r\nDate: ") + 8;
  QVERIFY(ahead.contains("Last-Modified: " + ahead.mid(dateAt, 29) + "\r\n"));

  // The picture the station rewrites is checked again before each use, whatever the Path
  // that names it; other files are not marked.
  server_.handler.setRewrittenFiles({server_.path("dated.jpg")});
  // Ends with the blank line, so a match also shows that this header is the last of the head.
  const QByteArray noCache = "\r\nCache-Control: no-cache\r\n\r\n";
  QVERIFY(fetch(server_.port, get("/dated.jpg")).contains(noCache + "dated"));
  // Another spelling of the same file: the mark goes with the file found, not with the text of the
  // Path.
  QVERIFY(fetch(server_.port, get("//./dated.jpg")).contains(noCache));
  // The 304 carries the mark as well, and nothing follows its head.
  QVERIFY(fetch(server_.port, "GET /dated.jpg HTTP/1.0\r\nIf-Modified-Since: Tue, 07 May 2024 "
                              "16:42:16 GMT\r\n\r\n")
              .endsWith(noCache));
  QVERIFY(!fetch(server_.port, get("/cam.jpg")).contains("Cache-Control"));
  // The new list replaces the old one. Clearing it matters because later tests use the same
  // server.
  server_.handler.setRewrittenFiles({});
  QVERIFY(!fetch(server_.port, get("/dated.jpg")).contains("Cache-Control"));
}

void HttpServerTest::conditionalRequest_data() {
  QTest::addColumn<QByteArray>("header");
  QTest::addColumn<bool>("notModified");
  QTest::newRow("the file's own date")
      << QByteArray("If-Modified-Since: Tue, 07 May 2024 16:42:16 GMT") << true;
  // Shows as well that the header's name matches in any case and needs no blank after its colon.
  QTest::newRow("later") << QByteArray("if-modified-since:Wed, 08 May 2024 00:00:00 GMT") << true;
  QTest::newRow("a second earlier")
      << QByteArray("If-Modified-Since: Tue, 07 May 2024 16:42:15 GMT") << false;
  // A date later than the server's clock is ignored and the whole file is sent, although the file
  // is older than that date.
  QTest::newRow("ahead of the clock")
      << QByteArray("If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT") << false;
  // The Range header does not keep the 304 from being sent.
  QTest::newRow("a part of an unchanged file")
      << QByteArray("Range: bytes=0-1\r\nIf-Modified-Since: Tue, 07 May 2024 16:42:16 GMT") << true;
  // A date that cannot be read is ignored, not answered with an error.
  QTest::newRow("no date") << QByteArray("If-Modified-Since: yesterday") << false;
  QTest::newRow("another header") << QByteArray(
                                         "If-Unmodified-Since: Tue, 07 May 2024 16:42:16 GMT")
                                  << false;
}

void HttpServerTest::conditionalRequest() {
  QFETCH(QByteArray, header);
  QFETCH(bool, notModified);
  writeFile(server_.path("cond.jpg"), "cond");
  QVERIFY(setModified(server_.path("cond.jpg"), kTaken));
  for (const QByteArray method : {"GET", "HEAD"}) {
    const QByteArray response =
        fetched(server_.port, method + " /cond.jpg HTTP/1.0\r\n" + header + "\r\n\r\n");
    // An unchanged file gets the same 304 for both methods. Otherwise both heads announce 4 bytes,
    // the size of "cond", and GET alone delivers them.
    const QByteArray expected =
        notModified ? QByteArray("HTTP/1.0 304 Not Modified\r\nLast-Modified: <date>\r\n"
                                 "Date: <date>\r\n\r\n")
                    : fileHead("image/jpeg", 4) + (method == "GET" ? "cond" : "");
    QCOMPARE(response, expected);
  }
}

void HttpServerTest::directoryIndex() {
  // Archive pictures named by their time, in the order the file system happens to give them.
  const struct {
    const char* name;
    qsizetype size;
  } files[] = {{"order/164216.jpg", 12345}, {"order/163950.jpg", 1},
               {"order/165427.jpg", 22},    {"order/B.txt", 333},
               {"order/a.txt", 4444},       {"order/\xc3\xa9t\xc3\xa9.txt", 0},
               {"order/zeta/f", 1},         {"order/Alpha/f", 1}};
  for (const auto& file : files) {
    writeFile(server_.path(QString::fromUtf8(file.name)), patternBytes(file.size));
  }
  // Built in local time and printed in local time below, as the index shows it, so the test does
  // not depend on the machine's time zone.
  const qint64 taken = QDateTime(QDate(2024, 5, 7), QTime(16, 42, 16)).toSecsSinceEpoch();
  // Has to follow the writing of the files: creating zeta/f changes the time of the directory
  // zeta.
  for (const char* name : {"zeta", "Alpha", "164216.jpg", "163950.jpg", "165427.jpg", "B.txt",
                           "a.txt", "\xc3\xa9t\xc3\xa9.txt"}) {
    QVERIFY(setModified(server_.path("order/" + QString::fromUtf8(name)), taken));
  }
  const QByteArray time =
      QDateTime::fromSecsSinceEpoch(taken).toString(u"yyyy-MM-dd HH:mm:ss").toLatin1();
  // The link, the blanks that align the size column, the size: the widest name is 10
  // characters, the widest size 5 digits; a name counts its characters, not its bytes.
  const auto line = [&](const QByteArray& link, int blanks, const QByteArray& size) {
    // The blanks fill the name up to the widest one plus two. B.txt has 5 characters, so 10 - 5 +
    // 2 = 7, and its size 333 gets two more in front to fill 5 digits. The last file has 7
    // characters in 9 bytes, hence 5 blanks and not 3.
    return "    " + link + QByteArray(blanks, ' ') + size.rightJustified(5) + "  " + time + "\r\n";
  };
  // Directories come first, then files, each group with capitals before small letters: B.txt
  // stands before a.txt, and the name that begins beyond ASCII is last.
  const QByteArray expected = indexOk(
      "<title>Index of /order/</title>\r\n<pre>\r\n\r\n"
      "  <b>Index of: /order/</b><hr size=0>\r\n"
      "    <a href=\"../\">../</a>\r\n" +
      line("<b><a href=\"Alpha/\">Alpha/</a></b>", 6, "-") +
      line("<b><a href=\"zeta/\">zeta/</a></b>", 7, "-") +
      line("<a href=\"163950.jpg\">163950.jpg</a>", 2, "1") +
      line("<a href=\"164216.jpg\">164216.jpg</a>", 2, "12345") +
      line("<a href=\"165427.jpg\">165427.jpg</a>", 2, "22") +
      line("<a href=\"B.txt\">B.txt</a>", 7, "333") +
      line("<a href=\"a.txt\">a.txt</a>", 7, "4444") +
      line("<a href=\"%C3%A9t%C3%A9.txt\">\xc3\xa9t\xc3\xa9.txt</a>", 5, "0") + "</pre>\r\n");
  QCOMPARE(fetched(server_.port, get("/order/")), expected);

  // A name longer than the name column pushes its own columns out, not everyone's.
  const QByteArray longName(60, 'n');
  writeFile(server_.path("long/" + QString::fromLatin1(longName)), "1");
  writeFile(server_.path("long/x"), "x");
  const QList<QByteArray> lines = fetched(server_.port, get("/long/")).split('\n');
  QVERIFY(lines.size() > 9);
  QVERIFY2(lines[8].startsWith("    <a href=\"" + longName + "\">" + longName + "</a>  1  "),
           lines[8].constData());
  // The name column is at most 48 wide. The name x leaves 47 blanks of it, and two more separate
  // the columns, so 49 in all; the name of 60 characters is followed by just those two.
  QVERIFY2(lines[9].startsWith("    <a href=\"x\">x</a>" + QByteArray(48 - 1 + 2, ' ') + "1  "),
           lines[9].constData());

  // The home directory has no parent to link, however the Path names it.
  for (const QByteArray home : {"/", "/./", "//"}) {
    const QByteArray index = fetched(server_.port, get(home));
    QVERIFY2(index.contains("<title>Index of " + home + "</title>"), home.constData());
    QVERIFY2(!index.contains("href=\"../\""), home.constData());
  }
}

void HttpServerTest::indexEntryAttributes() {
  // Links are percent-encoded, texts escaped, bytes that are not UTF-8 shown as U+FFFD;
  // dot-files, pipes and the like are left out; every directory ends in "/", and one that is
  // read-only or a link carries a further attribute and is not in bold.
  const QList<QByteArray> expected{
      "    <a href=\"../\">../</a>",
      "    <a href=\"indir/\">indir/</a>",
      "    <a href=\"link/\">link/</a>",
      "    <b><a href=\"plain/\">plain/</a></b>",
      "    <a href=\"ro/\">ro/</a>",
      "    <b><a href=\"sub%20dir/\">sub dir/</a></b>",
      "    <a href=\"100%25.txt\">100%.txt</a>",
      "    <a href=\"a%26b%3Cc%3E.txt\">a&amp;b&lt;c&gt;.txt</a>",
      "    <a href=\"hash%23x\">hash#x</a>",
      "    <a href=\"q%22%27.txt\">q&quot;&#39;.txt</a>",
      "    <a href=\"%FF.txt\">\xef\xbf\xbd.txt</a>",
  };
  // Comparing the whole list also checks the order and that .dot and fifo, both present in the
  // directory, are not listed.
  QCOMPARE(indexEntries(fetched(server_.port, get("/special/"))), expected);
  // The title and heading show the decoded Path.
  const QByteArray odd = fetched(server_.port, get("/odd%3C&%3Edir/"));
  QVERIFY(odd.contains("<title>Index of /odd&lt;&amp;&gt;dir/</title>\r\n"));
  QVERIFY(odd.contains("  <b>Index of: /odd&lt;&amp;&gt;dir/</b><hr size=0>\r\n"));
}

void HttpServerTest::indexLeavesOutLinksOutside() {
  // A link out of the tree is served as a missing file, so the index neither lists it nor
  // shows the size and time of what it leads to; links inside show their target's.
  const QByteArray index = fetched(server_.port, get("/"));
  for (const QByteArray outside : {"pw", "relpw", "outdir"}) {
    // The pattern leaves out the closing quote, so it would also find the directory form
    // "outdir/".
    QVERIFY2(!index.contains("href=\"" + outside), outside.constData());
  }
  // The size of a link itself is the length of its target's name. Finding the picture's size shows
  // that the target was measured.
  const QByteArray size = QByteArray::number(kCam.size());
  for (const QByteArray inside : {"inlink.jpg", "relink.jpg"}) {
    const qsizetype at = index.indexOf("<a href=\"" + inside + "\">");
    QVERIFY2(at >= 0, inside.constData());
    // Cut down to the one line, so that another entry's size cannot satisfy the check.
    const QByteArray line = index.mid(at, index.indexOf('\n', at) - at);
    QVERIFY2(line.contains("  " + size + "  "), line.constData());
  }
}

void HttpServerTest::deviceNode() {
  // This test needs root and unreadableDirectory needs an ordinary user, so one of the two is
  // skipped in any run.
  if (!runningAsRoot()) {
    QSKIP("only root makes device nodes");
  }
  // /dev/null's numbers: opening it would succeed, and say nothing.
  const QByteArray name = QFile::encodeName(server_.path("null.jpg"));
  QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  QCOMPARE(fetched(server_.port, get("/null.jpg")), kNotServed);
  // With a trailing / a device is answered like a regular file, as no directory, before its type
  // matters.
  QCOMPARE(fetched(server_.port, get("/null.jpg/")),
           QByteArray("HTTP/1.0 404 Not Found\r\n\r\nServer Error: Not a directory\r\n"));
}

void HttpServerTest::unreadableDirectory() {
  if (runningAsRoot()) {
    QSKIP("permissions do not stop root");
  }
  QVERIFY(QDir().mkpath(server_.path("locked")));
  QVERIFY(QFile::setPermissions(server_.path("locked"), {}));
  // Shares its status with kNotServed but gives the system's error text, since here the
  // permissions and not the type are the reason.
  const QByteArray denied = "HTTP/1.0 403 Forbidden\r\n\r\nServer Error: Permission denied\r\n";
  QCOMPARE(fetched(server_.port, get("/locked/")), denied);
  writeFile(server_.path("locked.jpg"), "x");
  QVERIFY(QFile::setPermissions(server_.path("locked.jpg"), {}));
  QCOMPARE(fetched(server_.port, get("/locked.jpg")), denied);
}

void HttpServerTest::directoryThatCannotBeOpened() {
  // With no descriptor left the directory exists but cannot be opened, not even to see what it
  // is: the failure is the whole response, since no part of the index has gone out before it.
  const std::size_t before = server_.log.lines().size();
  RawClient client(server_.port);
  // The connection has to be accepted before the limit drops, because accepting takes a descriptor
  // as well. The log line shows that it was.
  QTRY_COMPARE(server_.log.lines().size(), before + 1);
  rlimit saved{};
  QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup() returns the lowest free number and close() frees it again, so every number below it is
  // in use.
  const int lowestFree = ::dup(0);
  ::close(lowestFree);
  rlimit exhausted = saved;
  // The limit is one above the highest number allowed. If 0 to 11 are in use, dup() gave 12, and a
  // limit of 12 leaves nothing free while the open connection goes on working.
  exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  client.send(get("/idx/"));
  const QByteArray response = client.readUntilClosed();
  // Restored before the response is compared: a failed comparison leaves the function at once, and
  // the rest of the run would have no descriptors.
  QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  QCOMPARE(response, serverError("Too many open files"));
}

void HttpServerTest::accessLogLine_data() {
  QTest::addColumn<QHostAddress>("client");
  QTest::addColumn<QString>("shown");
  // IPv4 clients reach the listening socket as mapped IPv6 addresses.
  QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost) << QStringLiteral("127.0.0.1");
  QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6) << QStringLiteral("::1");
}

void HttpServerTest::accessLogLine() {
  QFETCH(QHostAddress, client);
  QFETCH(QString, shown);
  RawClient raw(server_.port, client);
  if (!raw.isConnected()) {
    QSKIP("no loopback for this address family here");
  }
  raw.send(get("/cam.jpg?x=1"));
  // Reading to the end makes sure that the request part has been added to the log line.
  raw.readUntilClosed();
  // The address is escaped so that its dots match only dots. The query ?x=1 was sent but is not
  // part of the logged Path.
  const QRegularExpression line(
      QStringLiteral(R"(^ %1 \[(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)\] "GET /cam\.jpg"$)")
          .arg(QRegularExpression::escape(shown)));
  const QRegularExpressionMatch match = line.match(server_.newestLogLine());
  QVERIFY2(match.hasMatch(), qPrintable(server_.newestLogLine()));
  const QDateTime at = QDateTime::fromString(match.captured(1), u"MM-dd-yyyy HH:mm:ss");
  QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 60);
}

void HttpServerTest::twoClientsInterleaved() {
  const std::size_t before = server_.log.lines().size();
  RawClient first(server_.port);
  RawClient second(server_.port);
  // Both connections must have their log lines before a request is sent, or the second line would
  // not yet exist to take the first request.
  QTRY_COMPARE(server_.log.lines().size(), before + 2);
  first.send(get("/cam.jpg"));
  // Waiting here fixes the order of the two request parts that the last check expects.
  QTRY_VERIFY(server_.newestLogLine().contains("GET /cam.jpg"));
  second.send(get("/notes.txt"));
  QCOMPARE(datesMasked(first.readUntilClosed()), fileOk("image/jpeg", kCam));
  QCOMPARE(datesMasked(second.readUntilClosed()), fileOk("text/plain; charset=utf-8", "notes"));
  // Both request parts land on the newest line, whichever connection it belongs to.
  const auto& lines = server_.log.lines();
  QVERIFY(lines[lines.size() - 2].endsWith(QLatin1Char(']')));
  QVERIFY(lines.back().endsWith(QStringLiteral("] \"GET /cam.jpg\" \"GET /notes.txt\"")));
}

void HttpServerTest::slotStatesAndReusedIdentifiers() {
  RawClient client(server_.port);
  // Slot 1 is expected, so no connection of an earlier test may still hold it. The wait is needed
  // because the server accepts some time after the client has connected.
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::RequestLine);
  const quint64 firstSerial = server_.handler.slot(1).serial;
  client.send("GET /cam.jpg HTTP/1.0\r\n");
  // The request line alone moves the slot on: Method and Path are filled in while the headers are
  // still awaited.
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Headers);
  QCOMPARE(server_.handler.slot(1).Method, QByteArray("GET"));
  QCOMPARE(server_.handler.slot(1).Path, QByteArray("/cam.jpg"));
  client.send("\r\n");
  QCOMPARE(datesMasked(client.readUntilClosed()), fileOk("image/jpeg", kCam));
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Idle);
  // A freed slot keeps nothing of the last request.
  QVERIFY(server_.handler.slot(1).Path.isEmpty());

  RawClient next(server_.port);
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::RequestLine);
  // The slot is used again under a new serial, so the slot's number together with its serial tells
  // the new connection from the old one.
  QVERIFY(server_.handler.slot(1).serial != firstSerial);
}

void HttpServerTest::longHeaderLine() {
  // A header far longer than a line is skipped, and the request is served all the same.
  const QByteArray request =
      "GET /cam.jpg HTTP/1.0\r\nCookie: " + QByteArray(20000, 'a') + "\r\n\r\n";
  QCOMPARE(fetched(server_.port, request), fileOk("image/jpeg", kCam));
  // The rest of a long line is no header of its own, even where it reads like one, nor the end
  // of the headers where only its CR is left.
  const QByteArray local = "http://station.test:" + QByteArray::number(server_.port);
  // "Cookie: " has 8 bytes, so the line is exactly 4096 long and whatever follows it falls into
  // the next piece that is read.
  const QByteArray cut = "Cookie: " + QByteArray(4096 - 8, 'a');
  QCOMPARE(fetched(server_.port, "GET /old HTTP/1.0\r\n" + cut + "Host: evil.example\r\n\r\n"),
           movedTo(local + "/old/"));
  // After the full piece just the line end is left. Taken for the blank line, it would end the
  // headers and Host would be missed.
  QCOMPARE(fetched(server_.port, "GET /old HTTP/1.0\r\n" + cut + "\r\nHost: cam.example\r\n\r\n"),
           movedTo("http://cam.example/old/"));
}

void HttpServerTest::clientLeavingMidResponse() {
  RawClient leaving(server_.port);
  // Leaves after 100000 of more than 8 million bytes, while the server is still sending.
  leaving.abortAfter(100000);
  leaving.send(get("/big.bin"));
  QVERIFY(leaving.waitClosed());
  QTRY_COMPARE(server_.handler.slot(1).State, SlotState::Idle);
  // The shared server must go on serving after a client has left.
  QCOMPARE(fetched(server_.port, get("/cam.jpg")), fileOk("image/jpeg", kCam));
}

void HttpServerTest::stalledReaderIsCut() {
  // The response waits for buffer room; once the client has taken nothing for the time-out the
  // connection is cut, the response is dropped and the slot is free again.
  TestServer quick({.requestTimeout = 300ms});
  writeFile(quick.path("big.bin"), big_);
  SlowReader reader(quick.port, get("/big.bin"));
  // An unused slot is idle too, so without this wait the next check could pass before the
  // connection is accepted.
  QTRY_COMPARE_WITH_TIMEOUT(quick.log.lines().size(), std::size_t{1}, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(quick.handler.slot(1).State, SlotState::Idle, 10000);
  QCOMPARE(fetched(quick.port, get("/big.bin")).size(),
           fileOk("application/octet-stream", big_).size());
}

void HttpServerTest::requestTimeout() {
  TestServer quick({.requestTimeout = 300ms});
  RawClient silent(quick.port);
  RawClient unfinished(quick.port);
  // The blank line is missing, so the request never becomes complete. Both clients are cut without
  // a byte of response.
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
  // Both slots must be taken before the third client arrives, or it would get one of them.
  QTRY_COMPARE(small.log.lines().size(), std::size_t{2});
  const SlowReader third(small.port, {});
  QVERIFY(pollUntil([&] { return third.closedWithoutData(); }));
  // A refused connection leaves no line in the log.
  QCOMPARE(small.log.lines().size(), std::size_t{2});
  first.send(get("/cam.jpg"));
  second.send(get("/cam.jpg"));
  QCOMPARE(datesMasked(first.readUntilClosed()), fileOk("image/jpeg", kCam));
  QCOMPARE(datesMasked(second.readUntilClosed()), fileOk("image/jpeg", kCam));
  // The finished connections have given their slots back, so a new client is served.
  QCOMPARE(fetched(small.port, get("/cam.jpg")), fileOk("image/jpeg", kCam));
}

void HttpServerTest::newcomerTakesASlotOfTheBusiestAddress() {
  TestServer small({.maxConnections = 12});
  writeFile(small.path("cam.jpg"), kCam);
  // Six addresses hold every slot without ever sending a request, 127.0.0.2 the most.
  const std::pair<const char*, int> flood[] = {{"127.0.0.2", 3}, {"127.0.0.3", 1},
                                               {"127.0.0.4", 2}, {"127.0.0.5", 2},
                                               {"127.0.0.6", 2}, {"127.0.0.7", 2}};
  std::vector<std::unique_ptr<SlowReader>> held;
  for (const auto& [address, count] : flood) {
    for (int i = 0; i < count; ++i) {
      held.push_back(std::make_unique<SlowReader>(small.port, QByteArray(), address));
      // Waiting for each connection in turn makes held.front() the first one accepted from
      // 127.0.0.2.
      QTRY_COMPARE(small.log.lines().size(), held.size());
    }
  }
  SlowReader seventh(small.port, {}, "127.0.0.8");
  // The counts add up to 3 + 1 + 2 + 2 + 2 + 2 = 12, so the server is full. The newcomer gets the
  // slot of the busiest address's first connection, and the other two of that address stay.
  QVERIFY(pollUntil([&] { return held.front()->closedWithoutData(); }));
  QTRY_COMPARE(small.log.lines().size(), held.size() + 1);
  QVERIFY(!held[1]->closedWithoutData() && !held[2]->closedWithoutData());
  // An address that would hold as many as the busiest one now takes nothing.
  for (const char* refused : {"127.0.0.3", "127.0.0.2"}) {
    const SlowReader newcomer(small.port, {}, refused);
    QVERIFY(pollUntil([&] { return newcomer.closedWithoutData(); }));
  }
  // The client let in must still have its slot after the two refusals.
  seventh.send(get("/cam.jpg"));
  QByteArray response;
  QVERIFY(pollUntil([&] { return !seventh.readSome(response, 65536); }));
  QCOMPARE(datesMasked(response), fileOk("image/jpeg", kCam));
}

void HttpServerTest::linkSwappedWhileServed() {
  TestServer racing;
  QTemporaryDir outside;
  LinkSwapRace race(racing.home.path(), outside.path());
  race.start(racing.port, 2s);
  // The race runs for two seconds; the limit of 60 gives a slow machine time to finish.
  QVERIFY(pollUntil([&] { return race.finished(); }, 60s));
  const LinkSwapRace::Outcome outcome = race.outcome();
  qInfo("%d responses, %d from inside", outcome.responses, outcome.inside);
  QCOMPARE(outcome.outside, 0);
  // Without a single response from inside, the zero above would prove nothing.
  QVERIFY(outcome.inside > 0);
}

QTEST_GUILESS_MAIN(HttpServerTest)
#include "http_server_test.moc"
