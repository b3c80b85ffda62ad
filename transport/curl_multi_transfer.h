#pragma once

#include <memory>

typedef void CURL;  // NOLINT: libcurl's own opaque handle types
typedef void CURLM; // NOLINT

namespace vantelo {

/// Performs one easy handle at a time through a multi handle of its own. Connections stay in the
/// multi handle's cache between transfers, so a logon's control connection carries the later
/// actions.
///
/// This replaces curl_easy_perform, whose own wait sleeps until libcurl's next timer (its
/// one-second speed check) whenever libcurl watches no socket. libcurl is in that state when a
/// reply is already there as it looks (after the EPSV reply, before it opens the data
/// connection), which made every upload to a quick server take a second. Here such a moment is
/// followed by another run of libcurl after a millisecond, then less often, as libcurl's
/// documentation asks of a host.
class CurlMultiTransfer {
public:
  CurlMultiTransfer();
  ~CurlMultiTransfer();
  CurlMultiTransfer(const CurlMultiTransfer&) = delete;
  CurlMultiTransfer& operator=(const CurlMultiTransfer&) = delete;

  /// Runs the transfer `easy` is set up for, on the calling thread, and returns its libcurl
  /// result code.
  int perform(CURL* easy);

private:
  struct MultiDeleter {
    void operator()(CURLM* multi) const;
  };

  /// How long to wait for libcurl's sockets before running it again; `idleMs` is the wait to use
  /// when libcurl watches nothing, and grows each time it is used.
  int nextWaitMs(int& idleMs) const;
  /// The result of `easy` once libcurl reports it done.
  bool finished(CURL* easy, int& result);

  std::unique_ptr<CURLM, MultiDeleter> Multi;
};

} // namespace vantelo
