// A load client for HTTPS servers, the same for both servers a benchmark compares: CONCURRENCY
// connections at once over one epoll loop, one request each (the servers close after it), until
// REQUESTS have been answered; prints "rps failed p50_ms p99_ms max_ms resumed". With --resume every new
// connection offers the session of the last one that completed, as a browser does; without it
// each one is a full handshake. ApacheBench offers no session, so it measures full handshakes
// only.
//
//   https_load PORT PATH REQUESTS CONCURRENCY [--resume] [--tls1.2]
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  bool handshaken = false;
  std::size_t requestSent = 0;
  std::size_t received = 0;
  Clock::time_point started;
};

struct Load {
  SSL_CTX* context = nullptr;
  SSL_SESSION* session = nullptr;
  bool resume = false;
  sockaddr_in server{};
  std::string request;
  int epoll = -1;
  long started = 0;
  long requests = 0;
  long failed = 0;
  long resumed = 0;
  std::vector<double> latencies;
};

void watch(Load& load, Connection& c, bool forWrite) {
  epoll_event event{};
  event.events = forWrite ? EPOLLOUT : EPOLLIN;
  event.data.ptr = &c;
  if (epoll_ctl(load.epoll, EPOLL_CTL_MOD, c.fd, &event) != 0) {
    epoll_ctl(load.epoll, EPOLL_CTL_ADD, c.fd, &event);
  }
}

bool open(Load& load, Connection& c) {
  c = Connection{};
  c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int on = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  c.started = Clock::now();
  if (connect(c.fd, reinterpret_cast<const sockaddr*>(&load.server), sizeof load.server) != 0 &&
      errno != EINPROGRESS) {
    close(c.fd);
    return false;
  }
  c.ssl = SSL_new(load.context);
  SSL_set_fd(c.ssl, c.fd);
  SSL_set_connect_state(c.ssl);
  if (load.resume && load.session != nullptr) {
    SSL_set_session(c.ssl, load.session);
  }
  ++load.started;
  watch(load, c, true);
  return true;
}

void finish(Load& load, Connection& c, bool ok) {
  if (ok) {
    // Answered in kind: a session whose connection ended without the alert is never resumed.
    SSL_shutdown(c.ssl);
    load.resumed += SSL_session_reused(c.ssl);
    load.latencies.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - c.started).count());
    if (load.resume) {
      if (SSL_SESSION* fresh = SSL_get1_session(c.ssl)) {
        SSL_SESSION_free(load.session);
        load.session = fresh;
      }
    }
  } else {
    ++load.failed;
  }
  SSL_free(c.ssl);
  close(c.fd);
  c.ssl = nullptr;
  c.fd = -1;
  ERR_clear_error();
  if (load.started < load.requests) {
    open(load, c);
  }
}

/// Moves the connection on as far as its socket allows.
void step(Load& load, Connection& c) {
  for (;;) {
    int result = 0;
    if (!c.handshaken) {
      result = SSL_do_handshake(c.ssl);
      if (result == 1) {
        c.handshaken = true;
        continue;
      }
    } else if (c.requestSent < load.request.size()) {
      std::size_t written = 0;
      result = SSL_write_ex(c.ssl, load.request.data() + c.requestSent,
                            load.request.size() - c.requestSent, &written);
      if (result == 1) {
        c.requestSent += written;
        continue;
      }
    } else {
      char buffer[65536];
      std::size_t got = 0;
      result = SSL_read_ex(c.ssl, buffer, sizeof buffer, &got);
      if (result == 1) {
        c.received += got;
        continue;
      }
    }
    switch (SSL_get_error(c.ssl, result)) {
    case SSL_ERROR_WANT_READ:
      watch(load, c, false);
      return;
    case SSL_ERROR_WANT_WRITE:
      watch(load, c, true);
      return;
    case SSL_ERROR_ZERO_RETURN:
      finish(load, c, c.received > 0);
      return;
    case SSL_ERROR_SYSCALL:
      // A close without the alert after the whole response still ends a response to HTTP/1.0.
      finish(load, c, c.handshaken && c.requestSent == load.request.size() && c.received > 0);
      return;
    default:
      finish(load, c, false);
      return;
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: https_load PORT PATH REQUESTS CONCURRENCY [--resume] [--tls1.2]\n");
    return 2;
  }
  Load load;
  load.requests = std::atol(argv[3]);
  const int concurrency = std::atoi(argv[4]);
  bool tls12 = false;
  for (int i = 5; i < argc; ++i) {
    load.resume = load.resume || std::strcmp(argv[i], "--resume") == 0;
    tls12 = tls12 || std::strcmp(argv[i], "--tls1.2") == 0;
  }
  load.server.sin_family = AF_INET;
  load.server.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  inet_pton(AF_INET, "127.0.0.1", &load.server.sin_addr);
  load.request = std::string("GET ") + argv[2] + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  load.context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(load.context, SSL_VERIFY_NONE, nullptr);
  if (tls12) {
    SSL_CTX_set_max_proto_version(load.context, TLS1_2_VERSION);
  }
  load.epoll = epoll_create1(0);
  std::vector<Connection> connections(static_cast<std::size_t>(concurrency));
  const Clock::time_point begin = Clock::now();
  for (Connection& c : connections) {
    if (load.started < load.requests) {
      open(load, c);
    }
  }
  std::vector<epoll_event> events(static_cast<std::size_t>(concurrency));
  while (static_cast<long>(load.latencies.size()) + load.failed < load.requests) {
    const int ready = epoll_wait(load.epoll, events.data(), concurrency, 10000);
    if (ready <= 0) {
      std::fprintf(stderr, "https_load: no progress for 10 s\n");
      return 1;
    }
    for (int i = 0; i < ready; ++i) {
      step(load, *static_cast<Connection*>(events[static_cast<std::size_t>(i)].data.ptr));
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  std::sort(load.latencies.begin(), load.latencies.end());
  const auto at = [&load](double share) {
    return load.latencies.empty()
               ? 0.0
               : load.latencies[static_cast<std::size_t>(
                     share * static_cast<double>(load.latencies.size() - 1))];
  };
  std::printf("%.0f %ld %.1f %.1f %.1f %ld\n",
              static_cast<double>(load.latencies.size()) / seconds, load.failed, at(0.5), at(0.99),
              at(1.0), load.resumed);
  return 0;
}
