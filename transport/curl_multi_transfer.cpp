#include "transport/curl_multi_transfer.h"

#include <curl/curl.h>

#include <sys/select.h>

#include <algorithm>

namespace vantelo {

namespace {
/// How long to let libcurl be when it watches nothing: a millisecond first, then doubling up to
/// the bound libcurl's documentation suggests.
constexpr int kFirstIdleMs = 1;
constexpr int kLongestIdleMs = 100;
/// The longest single wait; libcurl's sockets end it as soon as they have something.
constexpr int kLongestWaitMs = 1000;

/// libcurl's global state is set up once, before the first handle of any transport, and never
/// torn down: other parts of the program may hold handles of their own until exit.
CURLM* firstMultiHandle() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  return curl_multi_init();
}

} // namespace

void CurlMultiTransfer::MultiDeleter::operator()(CURLM* multi) const {
  // Closes the cached connections, with QUIT on a kept FTP control connection.
  curl_multi_cleanup(multi);
}

CurlMultiTransfer::CurlMultiTransfer() : Multi(firstMultiHandle()) {}

CurlMultiTransfer::~CurlMultiTransfer() = default;

int CurlMultiTransfer::perform(CURL* easy) {
  if (curl_multi_add_handle(Multi.get(), easy) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  int result = CURLE_FAILED_INIT;
  int idleMs = kFirstIdleMs;
  int running = 0;
  while (curl_multi_perform(Multi.get(), &running) == CURLM_OK && !finished(easy, result)) {
    if (curl_multi_poll(Multi.get(), nullptr, 0, nextWaitMs(idleMs), nullptr) != CURLM_OK) {
      break;
    }
  }
  curl_multi_remove_handle(Multi.get(), easy);
  return result;
}

int CurlMultiTransfer::nextWaitMs(int& idleMs) const {
  long timerMs = -1;
  curl_multi_timeout(Multi.get(), &timerMs);
  fd_set read;
  fd_set write;
  fd_set error;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&error);
  int highest = -1;
  curl_multi_fdset(Multi.get(), &read, &write, &error, &highest);
  long waitMs = timerMs < 0 ? kLongestWaitMs : std::min<long>(timerMs, kLongestWaitMs);
  // No socket to watch: the timer, if any, is only libcurl's speed check, and libcurl is ready to
  // go on. Sockets beyond FD_SETSIZE are not listed; curl_multi_poll still waits on them, and
  // taking them for nothing to watch costs only earlier runs of libcurl.
  if (highest < 0) {
    waitMs = std::min<long>(waitMs, idleMs);
    idleMs = std::min(idleMs * 2, kLongestIdleMs);
  } else {
    idleMs = kFirstIdleMs;
  }
  return static_cast<int>(waitMs);
}

bool CurlMultiTransfer::finished(CURL* easy, int& result) {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      result = message->data.result;
      return true;
    }
  }
  return false;
}

} // namespace vantelo
