#pragma once

#include "transport/ftp_curl_control.h"

#include <QString>

namespace vantelo::test {

/// A test server of type `Server` (FtpTestServer, VsftpdTestServer, SshdTestServer), started
/// with `arguments`, and a libcurl control pointed at it that uploads to "webcam.jpg".
template <typename Server> struct ServerSession {
  template <typename... Arguments>
  explicit ServerSession(Arguments... arguments) : started(server.start(arguments...)) {
    server.configure(ftp);
    ftp.RemoteFile = QStringLiteral("webcam.jpg");
  }
  Server server;
  bool started;
  CurlFtpControl ftp;
};

} // namespace vantelo::test
