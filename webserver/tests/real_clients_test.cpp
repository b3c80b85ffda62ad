#include "webserver/tests/test_client.h"

#include <ostrel32.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <vector>

using namespace vantelo;
using namespace vantelo::test;

// Clients that are not ours fetch the picture as the station writes it.
class RealClientsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void curlFetchesThePicture();
  void pythonHttpClientFetchesThePicture();
  void socatShuttingItsSendingSideGetsThePicture();

private:
  /// Runs a client process while the server keeps answering in this event loop; `input` is its
  /// whole standard input.
  QByteArray run(const QString& program, const QStringList& arguments,
                 const QByteArray& input = {});

  TestServer server_;
  QByteArray picture_;
};

void RealClientsTest::initTestCase() {
  std::vector<unsigned char> image(320 * 240 * 3);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<unsigned char>(i % 251);
  }
  const QByteArray path = QFile::encodeName(server_.path("pic.jpg"));
  QCOMPARE(CompressImageToJPEG(image.data(), 320, 240, 75, path.constData()), OSTREL32_OK);
  QFile file(server_.path("pic.jpg"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  picture_ = file.readAll();
  QVERIFY(picture_.startsWith("\xff\xd8"));
}

QByteArray RealClientsTest::run(const QString& program, const QStringList& arguments,
                                const QByteArray& input) {
  QProcess process;
  process.start(program, arguments);
  process.write(input);
  process.closeWriteChannel();
  if (!pollUntil([&] { return process.state() == QProcess::NotRunning; }, 30s)) {
    process.kill();
    process.waitForFinished();
    return "timed out";
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return "failed: " + process.readAllStandardError();
  }
  return process.readAllStandardOutput();
}

void RealClientsTest::curlFetchesThePicture() {
  const QString url = QStringLiteral("http://127.0.0.1:%1/pic.jpg").arg(server_.port);
  const QByteArray type = run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", "-o", "/dev/null",
                                                       "-w", "%{http_code} %{content_type}", url});
  QCOMPARE(type, QByteArray("200 image/jpeg"));
  QCOMPARE(run(QStringLiteral("curl"), {"-sS", "--noproxy", "*", url}), picture_);
}

void RealClientsTest::pythonHttpClientFetchesThePicture() {
  const QString script = QStringLiteral(
      "import http.client, sys\n"
      "c = http.client.HTTPConnection('127.0.0.1', %1, timeout=20)\n"
      "c.request('GET', '/pic.jpg')\n"
      "r = c.getresponse()\n"
      "body = r.read()\n"
      "sys.stdout.buffer.write(b'%d %s\\n' % (r.status, r.getheader('Content-Type').encode()))\n"
      "sys.stdout.buffer.write(body)\n");
  const QByteArray output =
      run(QStringLiteral("/usr/bin/python3"), {"-c", script.arg(server_.port)});
  QCOMPARE(output, "200 image/jpeg\n" + picture_);
}

void RealClientsTest::socatShuttingItsSendingSideGetsThePicture() {
  // socat shuts its sending side once its input ends, right after the request, and then reads.
  const QByteArray response =
      run(QStringLiteral("socat"),
          {"-t", "10", "-", QStringLiteral("TCP:127.0.0.1:%1").arg(server_.port)},
          "GET /pic.jpg HTTP/1.0\r\n\r\n");
  QCOMPARE(response, "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" + picture_);
}

QTEST_GUILESS_MAIN(RealClientsTest)
#include "real_clients_test.moc"
