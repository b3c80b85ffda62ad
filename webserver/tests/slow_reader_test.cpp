#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace vantelo;
using namespace vantelo::test;

namespace {

QByteArray ok(const QByteArray& type, const QByteArray& body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + body;
}

} // namespace

class SlowReaderTest : public QObject {
  Q_OBJECT

private slots:
  void slowReaderGetsWholeFileWithBoundedBuffer();
};

void SlowReaderTest::slowReaderGetsWholeFileWithBoundedBuffer() {
  TestServer server;
  const QByteArray big = patternBytes(8 * 1024 * 1024);
  writeFile(server.path("big.bin"), big);
  writeFile(server.path("notes.txt"), "notes");
  const qint64 limit = server.listener.limits().sendBufferLimit;

  // The reader waits until the server's send buffer is full, then reads on its own thread.
  SlowReader reader(server.port, "GET /big.bin HTTP/1.0\r\n\r\n");
  std::atomic<bool> startReading{false};
  std::atomic<bool> finished{false};
  QByteArray received;
  std::thread readerThread([&] {
    while (!startReading.load()) {
      std::this_thread::yield();
    }
    received = reader.readToEnd();
    finished.store(true);
  });

  // While the response waits for room, the sampling runs as timer events, and a second client
  // must be served meanwhile.
  qint64 mostPending = 0;
  QByteArray otherResponse;
  QTimer sampler;
  sampler.setInterval(1);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const ConnectionRef connection{1, server.handler.slot(1).serial};
    const qint64 pending = server.listener.pendingBytes(connection);
    mostPending = std::max(mostPending, pending);
    if (!startReading.load() && pending > limit - 16384) {
      sampler.stop();
      otherResponse = fetch(server.port, "GET /notes.txt HTTP/1.0\r\n\r\n");
      startReading.store(true);
      sampler.start();
    }
  });
  sampler.start();

  const bool done = pollUntil([&] { return finished.load(); }, 120s);
  startReading.store(true);
  readerThread.join();
  QVERIFY(done);
  QVERIFY(mostPending > limit - 16384);
  QVERIFY(mostPending <= limit);
  QCOMPARE(otherResponse, ok("text/plain; charset=utf-8", "notes"));
  QCOMPARE(received.size(), ok("application/octet-stream", big).size());
  QVERIFY(received == ok("application/octet-stream", big));
}

QTEST_GUILESS_MAIN(SlowReaderTest)
#include "slow_reader_test.moc"
