#pragma once

#include "transport/ftp_curl_control.h"

#include <QString>

namespace vantelo::test {

/// A test server of type `Server` (FtpTestServer, VsftpdTestServer, SshdTestServer), started
/// with `arguments`, a libcurl control, how it logs on to the server and an upload to
/// "webcam.jpg" whose local file the test names.
template <typename Server> struct ServerSession {
  template <typename... Arguments>
  explicit ServerSession(Arguments... arguments)
      : started(server.start(arguments...)), account(server.account()) {}
  Server server;
  bool started;
  FtpServer account;
  FtpUpload files{QString(), QStringLiteral("webcam.jpg"), false};
  CurlFtpControl ftp;
};

} // namespace vantelo::test
