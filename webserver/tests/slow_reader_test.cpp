#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

using namespace vantelo;
using namespace vantelo::test;

namespace {

constexpr qint64 kBigSize = qint64{8} * 1024 * 1024;

struct SlowRead {
  bool finished = false;
  QByteArray received;
  /// The most the server held unsent for the reader at any time.
  qint64 mostPending = 0;
};

/// Lets the reader's response fill the server's send buffer for it (the first connection),
/// calls `whenFull` inside the event loop, and then reads on a thread of its own to the end.
SlowRead readAfterFilling(TestServer& server, SlowReader& reader,
                          const std::function<void()>& whenFull) {
  const qint64 limit = server.listener.limits().sendBufferLimit;
  std::atomic<bool> startReading{false};
  std::atomic<bool> finished{false};
  SlowRead result;
  std::thread readerThread([&] {
    while (!startReading.load()) {
      std::this_thread::yield();
    }
    result.received = reader.readToEnd();
    finished.store(true);
  });

  // While the response waits for room, the sampling runs as timer events.
  QTimer sampler;
  sampler.setInterval(1);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const ConnectionRef connection{1, server.handler.slot(1).serial};
    const qint64 pending = server.listener.pendingBytes(connection);
    result.mostPending = std::max(result.mostPending, pending);
    if (!startReading.load() && pending > limit - 16384) {
      sampler.stop();
      whenFull();
      startReading.store(true);
      sampler.start();
    }
  });
  sampler.start();

  result.finished = pollUntil([&] { return finished.load(); }, 120s);
  startReading.store(true);
  readerThread.join();
  return result;
}

} // namespace

class SlowReaderTest : public QObject {
  Q_OBJECT

private slots:
  void slowReaderGetsWholeFileWithBoundedBuffer();
  void fileCutShortWhileSentEndsWithTheErrorResponse_data();
  void fileCutShortWhileSentEndsWithTheErrorResponse();
};

void SlowReaderTest::slowReaderGetsWholeFileWithBoundedBuffer() {
  TestServer server;
  const QByteArray big = patternBytes(qsizetype{8} * 1024 * 1024);
  writeFile(server.path("big.bin"), big);
  writeFile(server.path("notes.txt"), "notes");
  const qint64 limit = server.listener.limits().sendBufferLimit;

  // A second client must be served while the first one's response waits for room.
  SlowReader reader(server.port, "GET /big.bin HTTP/1.0\r\n\r\n");
  QByteArray otherResponse;
  const SlowRead read = readAfterFilling(server, reader, [&] {
    otherResponse = fetch(server.port, "GET /notes.txt HTTP/1.0\r\n\r\n");
  });

  QVERIFY(read.finished);
  QVERIFY(read.mostPending > limit - 16384);
  QVERIFY(read.mostPending <= limit);
  QCOMPARE(datesMasked(otherResponse), fileOk("text/plain; charset=utf-8", "notes"));
  const QByteArray received = datesMasked(read.received);
  QCOMPARE(received.size(), fileOk("application/octet-stream", big).size());
  QVERIFY(received == fileOk("application/octet-stream", big));
}

void SlowReaderTest::fileCutShortWhileSentEndsWithTheErrorResponse_data() {
  QTest::addColumn<qint64>("kept");
  QTest::addColumn<bool>("withText");
  // Far beyond what the buffers hold when the file is cut, and at a chunk's end.
  QTest::newRow("error response after the bytes") << qint64{64} * 16384 << true;
  // With the error response the body would reach its Content-Length and look whole.
  QTest::newRow("cut close to the end") << kBigSize - 10 << false;
}

void SlowReaderTest::fileCutShortWhileSentEndsWithTheErrorResponse() {
  QFETCH(qint64, kept);
  QFETCH(bool, withText);
  TestServer server;
  const QByteArray big = patternBytes(kBigSize);
  writeFile(server.path("big.bin"), big);

  SlowReader reader(server.port, "GET /big.bin HTTP/1.0\r\n\r\n");
  const SlowRead read = readAfterFilling(
      server, reader, [&] { QVERIFY(QFile::resize(server.path("big.bin"), kept)); });

  QVERIFY(read.finished);
  const QByteArray expected =
      fileHead("application/octet-stream", big.size()) + big.left(kept) +
      (withText ? "HTTP/1.0 500 Server Error\r\n\r\nServer Error: Input/output error\r\n" : "");
  const QByteArray received = datesMasked(read.received);
  QCOMPARE(received.size(), expected.size());
  QVERIFY(received == expected);
}

QTEST_GUILESS_MAIN(SlowReaderTest)
#include "slow_reader_test.moc"
