#pragma once

#include "webserver/access_log.h"
#include "webserver/request_handler.h"
#include "webserver/tcp_listener.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace vantelo {

/// The web server without a window: the listener, the request handling over the local files and
/// the access log. The home directory and the host name are values handed in; each request
/// reads the latest. Destroying it stops the server and ends its connections.
class WebServer {
public:
  explicit WebServer(const ListenerLimits& limits = {});
  ~WebServer();

  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  void setHomeDirectory(const QString& homeDirectory) { homeDirectory_ = homeDirectory; }
  const QString& homeDirectory() const { return homeDirectory_; }
  void setHostName(const QString& hostName) { hostName_ = hostName; }
  /// The name of this machine, which the window shows as the server's name at first.
  QString localHostName() const;

  /// The start rules: the home directory loses its trailing separators (not when empty, which
  /// would be the root) and must be a directory; the port must be one WebServerPort can name,
  /// 1..32767; then the server listens on it, all interfaces. Returns what to tell the user
  /// when it does not start, empty when it listens.
  QString start(int32_t port);
  /// Stops listening; open connections finish their responses.
  void stop();

  /// The files rewritten over and over, whose responses tell caches to check before each use.
  void setRewrittenFiles(const QStringList& paths) { handler_.setRewrittenFiles(paths); }

  /// The live view served from now on (null: none); it must outlive the server.
  void setLiveFeed(LiveFeed* feed) { handler_.setLiveFeed(feed); }

  /// Connections accepted from now on speak TLS with this context (null: plain HTTP).
  void setTls(std::shared_ptr<const TlsContext> tls) { listener_.setTls(std::move(tls)); }
  bool speaksTls() const { return listener_.speaksTls(); }

  /// The accounts every request needs a login of from now on; none: no login.
  void setAccounts(std::vector<WebAccount> accounts) {
    handler_.login().setAccounts(std::move(accounts));
  }
  /// Whom a failed login is told to: the client's address, and whether it is now locked out.
  WebLogin& login() { return handler_.login(); }

  bool isListening() const;
  quint16 listeningPort() const;
  const AccessLog& accessLog() const { return log_; }

private:
  QString homeDirectory_;
  QString hostName_;
  AccessLog log_;
  TcpListener listener_;
  RequestHandler handler_;
};

} // namespace vantelo
