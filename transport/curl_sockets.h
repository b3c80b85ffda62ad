#pragma once

#include <mutex>
#include <set>

typedef void CURL; // NOLINT: libcurl's own opaque handle type

namespace vantelo {

/// The sockets libcurl opens for one control, kept so that another thread can end whatever
/// waits on them. Shutting a socket down wakes a wait on it at once; libcurl's own waits end
/// otherwise only with their timeouts where it asks no progress callback (the answer to the
/// QUIT it sends when it closes a connection).
class CurlSockets {
public:
  CurlSockets() = default;
  CurlSockets(const CurlSockets&) = delete;
  CurlSockets& operator=(const CurlSockets&) = delete;

  /// Has libcurl open and close the sockets of `handle`'s next connections through this set;
  /// set again after each reset of the handle. The set outlives every connection it opened.
  void watch(CURL* handle);
  /// Shuts down every socket open now, in both directions; libcurl then finds its connections
  /// closed. Safe from any thread.
  void shutDownAll();

  /// libcurl's callbacks, through watch().
  int openSocket(int family, int type, int protocol);
  int closeSocket(int socket);

private:
  std::mutex Mutex;
  std::set<int> Open; ///< guarded by Mutex, so a closed number is never shut down
};

} // namespace vantelo
