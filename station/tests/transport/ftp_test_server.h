#pragma once

#include "interfaces/ftp_control.h"
#include "loopback_daemon.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantelo::test {

/// A real FTP server (Debian's pyftpdlib) on 127.0.0.1 for one test: it serves a temporary root
/// with the user "camera" / "secret", logs every command, and is stopped by the PID it started.
class FtpTestServer {
public:
  static constexpr const char* kUser = "camera";
  static constexpr const char* kPassword = "secret";

  FtpTestServer();
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  /// Which renames the server takes.
  enum class Renames { Allowed, NotOverFiles, Refused };

  /// How the server greets a client: as FTP asks, never, or with garbage (and answers every
  /// command with garbage too). Set before start().
  enum class Greeting { Normal, Silent, Garbage };
  void setGreeting(Greeting greeting) { Greets = greeting; }
  /// Takes an upload's data, then answers nothing more on that connection (neither the end of
  /// the transfer nor QUIT), as a server sleeping for its rate limit does. Set before start().
  void setMuteAfterUpload(bool mute) { MuteAfterUpload = mute; }

  /// Starts the server (on `port`, or a free one when 0); `stallAfter` >= 0 makes it stop reading
  /// every upload after that many bytes. False when it did not come up.
  bool start(int port = 0, int stallAfter = -1, Renames renames = Renames::Allowed);
  void stop();

  int port() const { return Port; }
  /// "127.0.0.1:port", as RemoteHost carries it.
  QString remoteHost() const;
  /// How a control logs on to this server: plain FTP, host and port, the user and password.
  FtpServer account() const;
  QString rootPath() const { return Root.path(); }
  QString filePath(const QString& name) const { return Root.filePath(name); }
  /// The commands received so far, passwords masked.
  QStringList commands() const;
  /// How many commands start with `verb` ("USER", "STOR", "DELE", "QUIT").
  int count(const QString& verb) const;

private:
  QTemporaryDir Root;
  QTemporaryDir Scratch;
  LoopbackDaemon Daemon;
  int Port = 0;
  Greeting Greets = Greeting::Normal;
  bool MuteAfterUpload = false;
};

} // namespace vantelo::test
