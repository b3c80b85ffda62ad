#include "webserver/live_feed.h"
#include "webserver/live_stream.h"
#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using namespace vantelo;
using namespace vantelo::test;

// The live stream against viewers that do not keep up: one that reads slowly skips to the newest
// picture and never holds more than the one it is taking; one that takes nothing loses its seat.

class LiveStreamTest : public QObject {
  Q_OBJECT

private slots:
  void slowViewerSkipsToTheNewestPicture();
  void viewerThatTakesNothingIsCut();
};

namespace {

const QByteArray kStreamRequest = "GET /live.mjpg HTTP/1.0\r\n\r\n";
/// Larger than everything the server side and the system can hold for one connection, so that a
/// viewer that does not read can never take a whole picture.
constexpr qsizetype kPictureBytes = qsizetype{1024} * 1024;

/// A picture that names its number in its first bytes.
QByteArray picture(int number) {
  QByteArray bytes = patternBytes(kPictureBytes);
  const QByteArray mark = "picture " + QByteArray::number(number) + ";";
  bytes.replace(0, mark.size(), mark);
  return bytes;
}

/// The numbers of the whole pictures of a stream, in their order; a part whose bytes do not
/// match its Content-Length, or that another part interrupts, counts as -1.
QList<int> pictureNumbers(const QByteArray& stream) {
  const QByteArray delimiter = "\r\n--" + LiveStreamBody::boundary() + "\r\n";
  const QByteArray lengthField = "Content-Length: ";
  QList<int> numbers;
  for (qsizetype at = stream.indexOf(delimiter); at >= 0; at = stream.indexOf(delimiter, at)) {
    const qsizetype field = stream.indexOf(lengthField, at);
    const qsizetype body = stream.indexOf("\r\n\r\n", at);
    if (field < 0 || body < 0) {
      break;
    }
    const qsizetype value = field + lengthField.size();
    const qsizetype length = stream.mid(value, body - value).toLong();
    const qsizetype start = body + 4;
    if (start + length > stream.size()) {
      break; // not all of it has arrived yet
    }
    const QByteArray bytes = stream.mid(start, length);
    const qsizetype markEnd = bytes.indexOf(';');
    const bool whole = length == kPictureBytes && bytes.startsWith("picture ") && markEnd > 0 &&
                       bytes == picture(bytes.mid(8, markEnd - 8).toInt());
    numbers.append(whole ? bytes.mid(8, markEnd - 8).toInt() : -1);
    at = start + length;
  }
  return numbers;
}

/// The server under test with a live feed of two seats; the feed outlives the server, whose
/// viewers hold its seats.
struct LiveServer {
  explicit LiveServer(const ListenerLimits& limits = {}) : server(limits) {
    server.handler.setLiveFeed(&feed);
  }
  LiveFeed feed{QString(), 2};
  TestServer server;
};

} // namespace

void LiveStreamTest::slowViewerSkipsToTheNewestPicture() {
  LiveServer live;
  SlowReader viewer(live.server.port, kStreamRequest);
  QVERIFY(pollUntil([&] { return live.feed.viewers() == 1; }));
  // Twenty pictures while the viewer reads nothing: it is stuck in the first.
  for (int number = 1; number <= 20; ++number) {
    live.feed.publish(picture(number));
    QTest::qWait(10);
  }
  QByteArray received;
  QVERIFY(pollUntil([&] {
    qsizetype before = 0;
    do {
      before = received.size();
      static_cast<void>(viewer.readSome(received, qsizetype{1} << 16));
    } while (received.size() > before);
    const QList<int> numbers = pictureNumbers(received);
    return !numbers.isEmpty() && numbers.back() == 20;
  }));
  // The one it was taking, whole, then the newest; none of those published meanwhile.
  QCOMPARE(pictureNumbers(received), (QList<int>{1, 20}));
  QVERIFY(received.startsWith("HTTP/1.0 200 OK\r\n"));
}

void LiveStreamTest::viewerThatTakesNothingIsCut() {
  ListenerLimits limits;
  limits.viewerStall = 300ms;
  LiveServer live(limits);
  QTcpSocket watching;
  QByteArray watched;
  connect(&watching, &QTcpSocket::readyRead, [&] { watched += watching.readAll(); });
  watching.connectToHost(QHostAddress::LocalHost, live.server.port);
  watching.write(kStreamRequest);
  QElapsedTimer sinceStart;
  sinceStart.start();
  SlowReader stalled(live.server.port, kStreamRequest);
  QVERIFY(pollUntil([&] { return live.feed.viewers() == 2; }));

  int published = 0;
  QTimer camera;
  connect(&camera, &QTimer::timeout, [&] { live.feed.publish(picture(++published)); });
  camera.start(50ms);
  QVERIFY(pollUntil([&] { return live.feed.viewers() == 1; }));
  QVERIFY2(sinceStart.elapsed() >= 300, QByteArray::number(sinceStart.elapsed()).constData());
  // The stalled viewer's connection is gone; the one that watches keeps its seat and its stream.
  QByteArray rest;
  QVERIFY(pollUntil([&] { return !stalled.readSome(rest, qsizetype{1} << 20); }));
  const QByteArray delimiter = "--" + LiveStreamBody::boundary();
  const qsizetype before = watched.count(delimiter);
  QVERIFY(pollUntil([&] { return watched.count(delimiter) >= before + 3; }));
  camera.stop();
  QCOMPARE(live.feed.viewers(), 1);
  QVERIFY(!pictureNumbers(watched).contains(-1));
}

QTEST_GUILESS_MAIN(LiveStreamTest)
#include "live_stream_test.moc"
