#include "webserver/tests/test_client.h"

#include <ostrel32.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <vector>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// Names as people give them, each a file below the home directory with its own bytes.
const char* const kOddNames[] = {
    "tree/sub dir/photo 1.jpg",
    "tree/sub dir/deeper/notes.txt",
    "tree/hash#dir/a#b.txt",
    "tree/100%.txt",
    "tree/fish & chips.txt",
    "tree/say \"cheese\".txt",
    "tree/it's.txt",
    "tree/<b>bold</b>.txt",
    "tree/a+b=c.txt",
    "tree/semi;colon.txt",
    "tree/question?.txt",
    "tree/\xc3\xa9t\xc3\xa9/\xc3\xb1\x61nd\xc3\xba.txt",
    "tree/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt",
    "tree/euro \xe2\x82\xac.txt",
    "tree/~tilde/plain-name_1.txt",
};

/// Every file below a directory, by its path relative to it, with its bytes.
std::map<QByteArray, QByteArray> filesBelow(const QString& directory) {
  std::map<QByteArray, QByteArray> files;
  QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    files[QFile::encodeName(QDir(directory).relativeFilePath(path))] = file.readAll();
  }
  return files;
}

const QString kLargeFile = QStringLiteral("tree/sub dir/clip 300 KB.bin");

} // namespace

// Clients that are not ours fetch the picture as the station writes it, and every file of a tree
// named as people name things.
class RealClientsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void curlFetchesThePicture();
  void curlAsksWhetherThePictureChanged();
  void pythonHttpClientFetchesThePicture();
  void socatShuttingItsSendingSideGetsThePicture();
  void curlFollowsTheRedirectToTheIndex_data();
  void curlFollowsTheRedirectToTheIndex();
  void wgetMirrorsTheTree();
  void pythonFetchesEncodedNames_data();
  void pythonFetchesEncodedNames();
  void webcamPageDisplays();

private:
  /// Runs a client process while the server keeps answering in this event loop; `input` is its
  /// whole standard input.
  QByteArray run(const QString& program, const QStringList& arguments,
                 const QByteArray& input = {});

  /// A Python client (http.client or urllib) fetching the Path. @return "status\n" + body.
  QByteArray python(const QByteArray& client, const QByteArray& path);
  /// The URL of a Path on the server under test.
  QString url(const QString& path) const;

  TestServer server_;
  /// A sibling of the home directory, which no request may reach.
  QTemporaryDir outside_;
  QByteArray picture_;
};

void RealClientsTest::initTestCase() {
  std::vector<unsigned char> image(std::size_t{320} * 240 * 3);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<unsigned char>(i % 251);
  }
  const QByteArray path = QFile::encodeName(server_.path("pic.jpg"));
  QCOMPARE(CompressImageToJPEG(image.data(), 320, 240, 75, path.constData()), OSTREL32_OK);
  QFile file(server_.path("pic.jpg"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  picture_ = file.readAll();
  QVERIFY(picture_.startsWith("\xff\xd8"));
  for (const char* name : kOddNames) {
    writeFile(server_.path(QString::fromUtf8(name)), QByteArray("bytes of ") + name);
  }
  // Larger than a chunk and no whole number of them, so that clients read what sendfile sends.
  writeFile(server_.path(kLargeFile), patternBytes(qsizetype{300} * 1024 + 123));
  writeFile(server_.path("webcam/index.html"), "<img src=\"cam.jpg\">");
  writeFile(outside_.filePath("secret.txt"), "secret");
}

QByteArray RealClientsTest::run(const QString& program, const QStringList& arguments,
                                const QByteArray& input) {
  const ClientRun run = runClient(program, arguments, input);
  if (run.exitCode != 0) {
    return run.exitCode < 0 && run.errors == "timed out" ? run.errors : "failed: " + run.errors;
  }
  return run.output;
}

void RealClientsTest::curlFetchesThePicture() {
  const QString url = QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(server_.port);
  const QByteArray type = run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", "-o", "/dev/null",
                                                       "-w", "%{http_code} %{content_type}", url});
  QCOMPARE(type, QByteArray("200 image/jpeg"));
  QCOMPARE(run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", url}), picture_);
  const QString largeUrl = this->url(QStringLiteral("/tree/sub%20dir/clip%20300%20KB.bin"));
  const QByteArray large = run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", largeUrl});
  QCOMPARE(large.size(), qsizetype{300} * 1024 + 123);
  QVERIFY(large == patternBytes(large.size()));
  // The length announced is the length sent, for a picture sent with its head and for a file
  // the system sends in stretches.
  for (const QString& fetched : {url, largeUrl}) {
    const QByteArray lengths =
        run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", "-o", "/dev/null", "-w",
                                     "%{size_download} %header{content-length}", fetched});
    const QByteArray size = QByteArray::number(fetched == url ? picture_.size() : large.size());
    QCOMPARE(lengths, size + ' ' + size);
  }
}

void RealClientsTest::curlAsksWhetherThePictureChanged() {
  // curl -z sends the time of the file it names as If-Modified-Since.
  const QString url = QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(server_.port);
  const QStringList ask{"-sS", "--noproxy", "*", "-w", "%{http_code}", "-z"};
  QCOMPARE(run(QStringLiteral("curl"), ask + QStringList{server_.path("pic.jpg"), url}),
           QByteArray("304"));
  // A copy older than the picture is brought up to date.
  QTemporaryDir copies;
  const QString older = copies.filePath("pic.jpg");
  QVERIFY(QFile::copy(server_.path("pic.jpg"), older));
  QFile copy(older);
  QVERIFY(copy.open(QIODevice::ReadWrite));
  QVERIFY(copy.setFileTime(QFileInfo(server_.path("pic.jpg")).lastModified().addSecs(-3600),
                           QFileDevice::FileModificationTime));
  copy.close();
  QCOMPARE(run(QStringLiteral("curl"), ask + QStringList{older, url}), picture_ + "200");
}

void RealClientsTest::pythonHttpClientFetchesThePicture() {
  const QString script = QStringLiteral(
      "import http.client, sys\n"
      "c = http.client.HTTPConnection('127.0.0.1', %1, timeout=20)\n"
      "c.request('GET', '/pic.jpg')\n"
      "r = c.getresponse()\n"
      "body = r.read()\n"
      "sys.stdout.buffer.write(b'%d %s %s %d\\n' % (r.status, r.getheader('Content-Type')"
      ".encode(), r.getheader('Content-Length').encode(), len(body)))\n"
      "sys.stdout.buffer.write(body)\n");
  const QByteArray output =
      run(QStringLiteral("/usr/bin/python3"), {"-c", script.arg(server_.port)});
  const QByteArray size = QByteArray::number(picture_.size());
  QCOMPARE(output, "200 image/jpeg " + size + ' ' + size + '\n' + picture_);
}

void RealClientsTest::socatShuttingItsSendingSideGetsThePicture() {
  // socat shuts its sending side once its input ends, right after the request, and then reads.
  const QByteArray response =
      run(QStringLiteral("socat"),
          {"-t", "10", "-", QStringLiteral("TCP:127.0.0.1:%1").arg(server_.port)},
          "GET /pic.jpg HTTP/1.0\r\n\r\n");
  QCOMPARE(datesMasked(response), fileOk("image/jpeg", picture_));
}

QString RealClientsTest::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.port).arg(path);
}

void RealClientsTest::curlFollowsTheRedirectToTheIndex_data() {
  QTest::addColumn<QStringList>("arguments");
  const QString reached =
      QStringLiteral("%1:%2:127.0.0.1").arg(TestServer::kHostName).arg(server_.port);
  QTest::newRow("Host header") << QStringList();
  // Without a Host header the redirect names the station's own name and port; --resolve makes
  // that name reach the loopback server.
  QTest::newRow("no Host header") << QStringList{"-H", "Host:", "--resolve", reached};
  QTest::newRow("forged Host with spaces") << QStringList{"-H", "Host: a b", "--resolve", reached};
}

void RealClientsTest::curlFollowsTheRedirectToTheIndex() {
  QFETCH(QStringList, arguments);
  const QByteArray index = run(QStringLiteral("curl"),
                               QStringList{"-sS", "-L", "--noproxy", "*", "--max-redirs", "2"} +
                                   arguments + QStringList{url(QStringLiteral("/tree/sub%20dir"))});
  QVERIFY2(index.contains("  <b>Index of: /tree/sub dir/</b><hr size=0>\r\n"), index.constData());
  QVERIFY(index.contains("<a href=\"photo%201.jpg\">photo 1.jpg</a>"));
}

void RealClientsTest::wgetMirrorsTheTree() {
  QTemporaryDir mirror;
  const QByteArray output =
      run(QStringLiteral("wget"),
          {"-r", "-np", "-nH", "-nv", "--no-proxy", "--restrict-file-names=nocontrol", "-P",
           mirror.path(), url(QStringLiteral("/tree/"))});
  QVERIFY2(!output.startsWith("failed"), output.constData());
  // wget keeps every directory's index as the index.html inside it: each link to a directory
  // ends in "/", so no index is first saved as a file where the directory has to go.
  QDirIterator directories(server_.path("tree"), QDir::Dirs | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
  QStringList indexes{mirror.filePath("tree/index.html")};
  while (directories.hasNext()) {
    indexes.append(mirror.filePath(QDir(server_.path("")).relativeFilePath(directories.next()) +
                                   QStringLiteral("/index.html")));
  }
  // tree/ and its six directories, "<b>bold<" among them.
  QCOMPARE(indexes.size(), 7);
  for (const QString& index : indexes) {
    QVERIFY2(QFileInfo(index).isFile(), qPrintable(index));
  }
  // The index pages are not part of the tree.
  std::map<QByteArray, QByteArray> mirrored = filesBelow(mirror.filePath("tree"));
  std::erase_if(mirrored, [](const auto& file) {
    return file.first == "index.html" || file.first.endsWith("/index.html");
  });
  QCOMPARE(mirrored, filesBelow(server_.path("tree")));
}

void RealClientsTest::pythonFetchesEncodedNames_data() {
  QTest::addColumn<QByteArray>("client");
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray refused = "500\nServer Error: \"..\"'s not accepted in path.\r\n";
  const QByteArray outside = QFile::encodeName(QFileInfo(outside_.path()).fileName());
  for (const QByteArray client : {"http.client", "urllib"}) {
    const auto row = [&](const char* name) -> QTestData& {
      return QTest::addRow("%s %s", client.constData(), name) << client;
    };
    row("space") << QByteArray("/tree/sub%20dir/photo%201.jpg")
                 << QByteArray("200\nbytes of tree/sub dir/photo 1.jpg");
    row("percent") << QByteArray("/tree/100%25.txt") << QByteArray("200\nbytes of tree/100%.txt");
    row("hash and UTF-8") << QByteArray("/tree/%E6%97%A5%E6%9C%AC%E8%AA%9E.txt")
                          << QByteArray(
                                 "200\nbytes of tree/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt");
    row("question mark") << QByteArray("/tree/question%3F.txt")
                         << QByteArray("200\nbytes of tree/question?.txt");
    row("missing") << QByteArray("/tree/nothing.txt")
                   << QByteArray("404\nServer Error: No such file or directory\r\n");
    row("encoded dots") << "/%2e%2e/" + outside + "/secret.txt" << refused;
    row("encoded separator") << "/..%2f" + outside + "/secret.txt" << refused;
    row("encoded backslash") << "/tree/%2e%2e%5c%2e%2e%5c" + outside + "%5csecret.txt" << refused;
    row("encoded NUL") << QByteArray("/pic.jpg%00.txt") << refused;
  }
}

QByteArray RealClientsTest::python(const QByteArray& client, const QByteArray& path) {
  static const QString script =
      QStringLiteral("import http.client, sys, urllib.error, urllib.request\n"
                     "client, port, path = sys.argv[1:4]\n"
                     "if client == 'http.client':\n"
                     "    c = http.client.HTTPConnection('127.0.0.1', int(port), timeout=20)\n"
                     "    c.request('GET', path)\n"
                     "    r = c.getresponse()\n"
                     "    status, body = r.status, r.read()\n"
                     "else:\n"
                     "    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))\n"
                     "    try:\n"
                     "        r = opener.open('http://127.0.0.1:%s%s' % (port, path), timeout=20)\n"
                     "        status, body = r.status, r.read()\n"
                     "    except urllib.error.HTTPError as e:\n"
                     "        status, body = e.code, e.read()\n"
                     "sys.stdout.buffer.write(b'%d\\n' % status + body)\n");
  return run(QStringLiteral("/usr/bin/python3"),
             {"-c", script, QString::fromLatin1(client), QString::number(server_.port),
              QString::fromLatin1(path)});
}

void RealClientsTest::pythonFetchesEncodedNames() {
  QFETCH(QByteArray, client);
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, expected);
  QCOMPARE(python(client, path), expected);
}

void RealClientsTest::webcamPageDisplays() {
  const QByteArray page =
      run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", "-w", "\n%{http_code} %{content_type}",
                                   url(QStringLiteral("/webcam/index.html"))});
  QCOMPARE(page, QByteArray("<img src=\"cam.jpg\">\n200 text/html; charset=utf-8"));
}

QTEST_GUILESS_MAIN(RealClientsTest)
#include "real_clients_test.moc"
