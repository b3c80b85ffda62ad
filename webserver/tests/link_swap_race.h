#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vantelo::test {

/// What an attacker who may write into the served tree tries: a name that the system swaps, as
/// fast as it can, between a file of the tree and a link to a file outside it (and a directory
/// and a link to a directory outside), while clients on threads of their own fetch that name.
/// No response may ever carry a byte of the outside file or a name of the outside directory.
class LinkSwapRace {
public:
  struct Outcome {
    int responses = 0;
    /// Responses that carried the inside file or the inside directory's index.
    int inside = 0;
    /// Responses that carried anything of what lies outside.
    int outside = 0;
  };

  /// Makes the swapped names in `home` and what they swap with in `outside`.
  LinkSwapRace(const QString& home, const QString& outside);
  ~LinkSwapRace();
  LinkSwapRace(const LinkSwapRace&) = delete;
  LinkSwapRace& operator=(const LinkSwapRace&) = delete;

  /// Starts swapping and fetching from the server on `port` for `duration`.
  void start(quint16 port, std::chrono::milliseconds duration);
  bool finished() const { return running_ == 0; }
  /// Waits for the threads; what the clients saw.
  Outcome outcome();

private:
  void swap(std::chrono::steady_clock::time_point until);
  void fetch(quint16 port, std::chrono::steady_clock::time_point until);

  QByteArray home_;
  std::vector<std::thread> threads_;
  std::atomic<int> running_{0};
  std::atomic<int> responses_{0};
  std::atomic<int> inside_{0};
  std::atomic<int> outside_{0};
};

} // namespace vantelo::test
