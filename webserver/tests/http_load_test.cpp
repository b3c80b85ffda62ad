#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

using namespace vantelo;
using namespace vantelo::test;

// Clients that do not read, read slowly, stop sending or open many connections: none of them
// may crash the server, stall another client or keep its slots for ever.

namespace {

QByteArray get(const QByteArray& path) {
  return "GET " + path + " HTTP/1.0\r\n\r\n";
}

/// A field of /proc/self/status in kB, e.g. VmStk (the main stack, which never shrinks).
qint64 statusKb(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field + ':')) {
      return line.mid(field.size() + 1).trimmed().split(' ').front().toLongLong();
    }
  }
  return -1;
}

qint64 heapInUse() {
  return static_cast<qint64>(mallinfo2().uordblks);
}

/// Reads what has arrived on every reader until each has closed or the time is up.
bool readAllToEnd(std::vector<std::unique_ptr<SlowReader>>& readers,
                  std::vector<QByteArray>& received, std::chrono::milliseconds timeout = 20s) {
  received.resize(readers.size());
  std::vector<bool> open(readers.size(), true);
  return pollUntil(
      [&] {
        for (std::size_t i = 0; i < readers.size(); ++i) {
          if (open[i]) {
            open[i] = readers[i]->readSome(received[i], 1 << 20);
          }
        }
        return std::none_of(open.begin(), open.end(), [](bool o) { return o; });
      },
      timeout);
}

/// Takes every descriptor the process may open but `left`, under a lowered limit; both are given
/// back when it goes.
class DescriptorsTaken {
public:
  explicit DescriptorsTaken(int left) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                    std::filesystem::directory_iterator());
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(open + 32);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = 0; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
      taken_.push_back(fd);
    }
    exhausted_ = errno == EMFILE;
    for (int i = 0; i < left && !taken_.empty(); ++i) {
      ::close(taken_.back());
      taken_.pop_back();
    }
  }
  ~DescriptorsTaken() {
    for (const int fd : taken_) {
      ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &before_);
  }
  DescriptorsTaken(const DescriptorsTaken&) = delete;
  DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

  bool exhausted() const { return exhausted_; }

private:
  rlimit before_{};
  std::vector<int> taken_;
  bool exhausted_ = false;
};

} // namespace

class HttpLoadTest : public QObject {
  Q_OBJECT

private slots:
  void halfClosedClientGetsWholeResponse_data();
  void halfClosedClientGetsWholeResponse();
  void slowReadersDoNotHoldAFastOne();
  void oneAddressCannotTakeEverySlot();
  void crowdedServerCutsUnfinishedRequestsSooner();
  void acceptingResumesOnceDescriptorsAreFree();
  void nonReadingFloodKeepsStackAndHeapBounded();
};

void HttpLoadTest::halfClosedClientGetsWholeResponse_data() {
  QTest::addColumn<qsizetype>("size");
  QTest::newRow("51 bytes") << qsizetype{51};
  QTest::newRow("300 KB") << qsizetype{300} * 1024;
  QTest::newRow("8 MB") << qsizetype{8} * 1024 * 1024;
}

void HttpLoadTest::halfClosedClientGetsWholeResponse() {
  QFETCH(qsizetype, size);
  TestServer server;
  const QByteArray body = patternBytes(size);
  writeFile(server.path("file.bin"), body);
  // Shut at once, so that the end of the client's sending arrives with its request, and also
  // once the response has begun.
  for (const bool early : {true, false}) {
    SlowReader client(server.port, get("/file.bin"));
    QByteArray received;
    if (!early) {
      QVERIFY(pollUntil([&] { return !client.readSome(received, 64) || !received.isEmpty(); }));
    }
    client.shutdownSending();
    std::atomic<bool> finished{false};
    std::thread reader([&] {
      received += client.readToEnd();
      finished.store(true);
    });
    const bool done = pollUntil([&] { return finished.load(); }, 30s);
    client.hangUp();
    reader.join();
    QVERIFY(done);
    received = datesMasked(received);
    QCOMPARE(received.size(), fileOk("application/octet-stream", body).size());
    QVERIFY(received == fileOk("application/octet-stream", body));
  }
}

void HttpLoadTest::slowReadersDoNotHoldAFastOne() {
  TestServer server;
  const QByteArray big = patternBytes(qsizetype{8} * 1024 * 1024);
  writeFile(server.path("big.bin"), big);
  const QByteArray whole = fileOk("application/octet-stream", big);

  // The fast reader's response is the oldest: it starts, fills its buffers, and only reads once
  // every slow reader's response is running too.
  SlowReader fast(server.port, get("/big.bin"), SlowReader::kSecondAddress);
  QVERIFY(pollUntil([&] { return server.listener.connectionCount() == 1; }));
  std::vector<std::unique_ptr<SlowReader>> slow;
  slow.reserve(200);
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<SlowReader>(server.port, get("/big.bin")));
  }
  std::vector<qsizetype> slowReceived(slow.size(), 0);
  QTimer trickle;
  trickle.setInterval(50);
  QByteArray scratch;
  QObject::connect(&trickle, &QTimer::timeout, [&] {
    for (std::size_t i = 0; i < slow.size(); ++i) {
      scratch.clear();
      slow[i]->readSome(scratch, 16384);
      slowReceived[i] += scratch.size();
    }
  });
  trickle.start();
  QVERIFY(pollUntil([&] { return server.listener.connectionCount() == 201; }));

  std::atomic<bool> finished{false};
  QByteArray fastReceived;
  std::thread reader([&] {
    fastReceived = fast.readToEnd();
    finished.store(true);
  });
  const bool done = pollUntil([&] { return finished.load(); }, 60s);
  // Should it still wait, the reading thread is let go.
  fast.hangUp();
  reader.join();
  QVERIFY(done);
  QVERIFY(datesMasked(fastReceived) == whole);
  QVERIFY(std::all_of(slowReceived.begin(), slowReceived.end(),
                      [&](qsizetype got) { return got < whole.size(); }));
  // Every slow reader gets well beyond what the buffers held when it began.
  QVERIFY(pollUntil(
      [&] {
        return std::all_of(slowReceived.begin(), slowReceived.end(),
                           [](qsizetype got) { return got > qsizetype{512} * 1024; });
      },
      30s));
}

void HttpLoadTest::oneAddressCannotTakeEverySlot() {
  TestServer server;
  writeFile(server.path("cam.jpg"), "picture");
  constexpr int kHeld = 1500;
  std::vector<std::unique_ptr<SlowReader>> held;
  for (int i = 0; i < kHeld; ++i) {
    held.push_back(std::make_unique<SlowReader>(server.port, "GET /cam.jpg HTTP/1.0\r\nX-"));
    // The server accepts as they come, as it would from a client elsewhere.
    QCoreApplication::processEvents();
  }
  const auto refused = [&] {
    return std::count_if(held.begin(), held.end(),
                         [](const auto& h) { return h->closedWithoutData(); });
  };
  QVERIFY(pollUntil([&] { return refused() == kHeld - kMostConnectionsPerAddress; }));
  QCOMPARE(server.listener.connectionCount(), kMostConnectionsPerAddress);

  std::vector<std::unique_ptr<SlowReader>> others;
  others.reserve(200);
  for (int i = 0; i < 200; ++i) {
    others.push_back(
        std::make_unique<SlowReader>(server.port, get("/cam.jpg"), SlowReader::kSecondAddress));
  }
  std::vector<QByteArray> received;
  QVERIFY(readAllToEnd(others, received));
  QVERIFY(std::all_of(received.begin(), received.end(), [](const QByteArray& r) {
    return datesMasked(r) == fileOk("image/jpeg", "picture");
  }));
  // The refused connections left no log line.
  QCOMPARE(server.log.lines().size(), std::size_t{kMostConnectionsPerAddress + 200});
}

void HttpLoadTest::crowdedServerCutsUnfinishedRequestsSooner() {
  TestServer server({.maxConnections = 20, .crowdedAbove = 10, .crowdedRequestTimeout = 300ms});
  writeFile(server.path("cam.jpg"), "picture");
  std::vector<std::unique_ptr<SlowReader>> idle;
  const auto anyClosed = [&] {
    return std::any_of(idle.begin(), idle.end(),
                       [](const auto& i) { return i->closedWithoutData(); });
  };
  for (int i = 0; i < 10; ++i) {
    idle.push_back(std::make_unique<SlowReader>(server.port, "GET /cam.jpg HTTP/1.0\r\n"));
  }
  // Not crowded: the full request time holds.
  QVERIFY(!pollUntil(anyClosed, 1s));
  // One more crowds the server: the ten that took too long are cut, and with them the crowding.
  SlowReader newest(server.port, QByteArray());
  QVERIFY(pollUntil([&] {
    return std::all_of(idle.begin(), idle.end(),
                       [](const auto& i) { return i->closedWithoutData(); });
  }));
  QCOMPARE(server.listener.connectionCount(), 1);
  QCOMPARE(datesMasked(fetch(server.port, get("/cam.jpg"))), fileOk("image/jpeg", "picture"));
}

void HttpLoadTest::acceptingResumesOnceDescriptorsAreFree() {
  TestServer server;
  writeFile(server.path("cam.jpg"), "picture");
  std::optional<RawClient> client;
  {
    // One descriptor is left, for the client's socket: the server has none to accept it with.
    const DescriptorsTaken taken(1);
    QVERIFY(taken.exhausted());
    client.emplace(server.port);
    QVERIFY(pollUntil([&] { return client->isConnected(); }));
    client->send(get("/cam.jpg"));
    QVERIFY(!pollUntil([&] { return server.listener.connectionCount() > 0; }, 300ms));
  }
  QCOMPARE(datesMasked(client->readUntilClosed()), fileOk("image/jpeg", "picture"));
}

void HttpLoadTest::nonReadingFloodKeepsStackAndHeapBounded() {
  TestServer server;
  writeFile(server.path("big.bin"), patternBytes(qsizetype{8} * 1024 * 1024));
  writeFile(server.path("cam.jpg"), "picture");
  QCOMPARE(datesMasked(fetch(server.port, get("/cam.jpg"))), fileOk("image/jpeg", "picture"));
  QVERIFY(pollUntil([&] { return server.listener.connectionCount() == 0; }));
  const qint64 stackBefore = statusKb("VmStk");
  const qint64 heapBefore = heapInUse();
  const qint64 rssBefore = statusKb("VmRSS");

  // A new client every 5 ms that asks for the big file and never reads, each dropped after 2 s:
  // about 400 are open at any time, from two addresses so the per-address limit stays clear.
  constexpr int kClients = 8000;
  struct Held {
    QDeadlineTimer until;
    std::unique_ptr<SlowReader> reader;
  };
  std::deque<Held> held;
  int opened = 0;
  int mostOpen = 0;
  QElapsedTimer sinceStart;
  sinceStart.start();
  QTimer opener;
  opener.setTimerType(Qt::PreciseTimer);
  opener.setInterval(5);
  QObject::connect(&opener, &QTimer::timeout, [&] {
    while (!held.empty() && held.front().until.hasExpired()) {
      held.pop_front();
    }
    // A late timer opens the clients that are due, so the flood keeps its rate on a busy machine.
    const int due = std::min<int>(kClients, static_cast<int>(sinceStart.elapsed() / 5) + 1);
    for (; opened < due; ++opened) {
      const char* from = opened % 2 == 0 ? SlowReader::kFirstAddress : SlowReader::kSecondAddress;
      held.push_back(
          {QDeadlineTimer(2s), std::make_unique<SlowReader>(server.port, get("/big.bin"), from)});
    }
    mostOpen = std::max(mostOpen, server.listener.connectionCount());
  });
  opener.start();
  QVERIFY(pollUntil([&] { return opened == kClients && held.empty(); }, 120s));
  opener.stop();
  QVERIFY(pollUntil([&] { return server.listener.connectionCount() == 0; }));
  // The records go, and the memory they held goes back to the system, on the next turns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();

  QVERIFY2(mostOpen > 200, qPrintable(QString::number(mostOpen)));
  const qint64 stackGrowth = statusKb("VmStk") - stackBefore;
  const qint64 heapGrowth = heapInUse() - heapBefore;
  QVERIFY2(stackGrowth < 512, qPrintable(QStringLiteral("stack grew %1 kB").arg(stackGrowth)));
  // What stays is the access log's lines.
  QVERIFY2(heapGrowth < qint64{4} * 1024 * 1024,
           qPrintable(QStringLiteral("heap grew %1 bytes").arg(heapGrowth)));
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer's allocator holds freed memory back on purpose.
  const qint64 rssGrowth = statusKb("VmRSS") - rssBefore;
  QVERIFY2(rssGrowth < qint64{16} * 1024,
           qPrintable(QStringLiteral("RSS grew %1 kB").arg(rssGrowth)));
#else
  Q_UNUSED(rssBefore);
#endif
  QCOMPARE(datesMasked(fetch(server.port, get("/cam.jpg"))), fileOk("image/jpeg", "picture"));
}

QTEST_GUILESS_MAIN(HttpLoadTest)
#include "http_load_test.moc"
