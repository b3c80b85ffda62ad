/*
 * Sets up a race between a thread that keeps swapping served names with links leading outside the
 * home directory and four threads that request those names over HTTP. The constructor lays out the
 * files, start() launches the threads with a common deadline, and outcome() joins them and returns
 * the counts. Marks in the file contents and names tell which side a response came from.
 */
#include "webserver/tests/link_swap_race.h"

#include "webserver/tests/slow_reader.h"
#include "webserver/tests/test_client.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>

namespace vantelo::test {

namespace {

constexpr int kClients = 4;
// Neither mark contains the other, so one response cannot match both by accident.
const QByteArray kInsideMark = "INSIDE";
const QByteArray kOutsideMark = "OUTSIDE";

/// The two names that trade places, and the Path that asks for the first.
struct SwappedPair {
  const char* served;
  const char* twin;
  const char* request;
};

constexpr SwappedPair kPairs[] = {
    {"race.jpg", "race-twin.jpg", "GET /race.jpg HTTP/1.0\r\n\r\n"},
    {"racedir", "racedir-twin", "GET /racedir/ HTTP/1.0\r\n\r\n"},
};

} // namespace

LinkSwapRace::LinkSwapRace(const QString& home, const QString& outside)
    : home_(QFile::encodeName(home)) {
  writeFile(home + QStringLiteral("/race.jpg"), kInsideMark + " picture");
  // A listing shows names and not contents, so here the mark is in the file name.
  writeFile(home + QStringLiteral("/racedir/") + QString::fromLatin1(kInsideMark) +
                QStringLiteral("-listed.jpg"),
            "x");
  writeFile(outside + QStringLiteral("/secret.jpg"), kOutsideMark + " secret");
  writeFile(outside + QStringLiteral("/secretdir/") + QString::fromLatin1(kOutsideMark) +
                QStringLiteral("-listed.jpg"),
            "x");
  if (!QFile::link(outside + QStringLiteral("/secret.jpg"),
                   home + QStringLiteral("/race-twin.jpg")) ||
      !QFile::link(outside + QStringLiteral("/secretdir"),
                   home + QStringLiteral("/racedir-twin"))) {
    qFatal("cannot make the links of the race");
  }
}

LinkSwapRace::~LinkSwapRace() {
  // Needed when outcome() was not called: destroying a joinable std::thread ends the process.
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void LinkSwapRace::start(quint16 port, std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  // Set to 5 before any thread starts, because each one subtracts itself when its loop ends.
  running_ = kClients + 1;
  threads_.emplace_back([this, until] { swap(until); });
  for (int i = 0; i < kClients; ++i) {
    threads_.emplace_back([this, port, until] { fetch(port, until); });
  }
}

LinkSwapRace::Outcome LinkSwapRace::outcome() {
  // Taking the threads out leaves the member empty, so the destructor does not join them again.
  for (std::thread& thread : std::exchange(threads_, {})) {
    thread.join();
  }
  return {responses_, inside_, outside_};
}

void LinkSwapRace::swap(std::chrono::steady_clock::time_point until) {
  while (std::chrono::steady_clock::now() < until) {
    for (const SwappedPair& pair : kPairs) {
      const QByteArray served = home_ + '/' + pair.served;
      const QByteArray twin = home_ + '/' + pair.twin;
      // The exchange is atomic, so both names exist at every moment and a request cannot fall into
      // a gap between two renames.
      if (::renameat2(AT_FDCWD, served.constData(), AT_FDCWD, twin.constData(), RENAME_EXCHANGE) !=
          0) {
        qFatal("cannot swap %s", pair.served);
      }
    }
  }
  --running_;
}

void LinkSwapRace::fetch(quint16 port, std::chrono::steady_clock::time_point until) {
  for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
    // Even rounds ask for the file, odd ones for the directory, over a new connection.
    SlowReader client(port, kPairs[n % 2].request);
    const QByteArray response = client.readToEnd();
    ++responses_;
    if (response.contains(kInsideMark)) {
      ++inside_;
    }
    if (response.contains(kOutsideMark)) {
      ++outside_;
    }
  }
  --running_;
}

} // namespace vantelo::test
