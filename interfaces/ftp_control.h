#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>

namespace vantelo {

/// Transfer modes of the FTP control; the station always uploads in binary.
enum class FtpTransferMode : int32_t { Default = 0, Ascii = 1, Binary = 2 };

/// The actions of the control; values are those callers exchange.
enum class FtpAction : int32_t { Logon = 2, Logoff = 3, Upload = 5, DeleteFile = 6 };

/// How the control reaches the server.
enum class FtpProtocol : int32_t {
  Ftp,          ///< plain FTP (port 21 unless given)
  Ftps,         ///< FTP with AUTH TLS on the control connection and protected data connections
  FtpsImplicit, ///< FTP inside TLS from the first byte (port 990 unless given)
  Sftp,         ///< the SSH file transfer protocol (port 22 unless given)
};

/// Error codes an action reports; 0 means the action completed.
enum class FtpError : int32_t {
  None = 0,
  NoRemoteHost = 1,    ///< `remoteHost` is empty or not a valid host[:port]
  ConnectFailed = 2,   ///< the server could not be reached
  LoginDenied = 3,     ///< the server refused the user name, password or key
  Timeout = 4,         ///< the connect or stall timeout expired
  RemoteRefused = 5,   ///< the server refused the command (missing file, no permission)
  LocalFileError = 6,  ///< `localFile` (or `keyFile`, `caFile`) could not be read
  TransferFailed = 7,  ///< the connection broke or the server misbehaved
  Busy = 8,            ///< another action of this control is still running
  TlsFailed = 9,       ///< no TLS offered, or the certificate or host name did not check out
  HostKeyRejected = 10 ///< the SSH host key is not the known one
};

/// Where and how the control logs on. The control keeps it from one logon to the next: every
/// action after a logon goes to its server.
struct FtpServer {
  FtpProtocol protocol = FtpProtocol::Ftp;
  QString remoteHost; ///< host name or address, optionally followed by ":port"
  QString user;
  QString password; ///< never logged or shown; unlocks `keyFile` when that is set
  /// Check the FTPS server's certificate and name, or the SFTP server's host key. Off only for
  /// test rigs.
  bool verify = true;
  QString caFile; ///< PEM file of the CAs an FTPS server is checked against; empty: the system's
  QString knownHosts; ///< the known_hosts file an SFTP host key is checked against ("~/" allowed)
  QString keyFile;    ///< private key for an SFTP logon; empty: password logon
  FtpTransferMode transferMode = FtpTransferMode::Binary;
};

/// One upload.
struct FtpUpload {
  QString localFile;  ///< full local path of the file to upload
  QString remoteFile; ///< remote file name, relative to the login directory
  /// Upload to a temporary name beside `remoteFile` and rename it over `remoteFile` when whole,
  /// so the remote name always holds a complete file.
  bool atomic = false;
};

/// One action of the control with what it needs.
struct FtpRequest {
  FtpAction action = FtpAction::Logoff;
  FtpServer server; ///< what a Logon logs on to
  FtpUpload files;  ///< what an Upload sends; for a DeleteFile, `remoteFile` is what goes
};

/// Receives the outcome of a started action: FtpError::None when it completed.
using FtpDone = std::function<void(FtpError)>;

/// The FTP client the transport steps drive. Each action first clears the error state. Its
/// waiting form blocks until the action has completed or failed, while the program's event loop
/// keeps running (ticks and listener events may be dispatched inside it), and answers its
/// outcome; its started form returns at once, so the station's tick never waits for the network,
/// and hands the outcome to `done` on the caller's event loop. While an action runs, another one
/// fails at once with FtpError::Busy; a logoff abandons the running action.
class FtpControl {
public:
  virtual ~FtpControl() = default;

  [[nodiscard]] FtpError logon(const FtpServer& server) {
    return perform({FtpAction::Logon, server, {}});
  }
  void logon(const FtpServer& server, const FtpDone& done) {
    start({FtpAction::Logon, server, {}}, done);
  }
  [[nodiscard]] FtpError upload(const FtpUpload& files) {
    return perform({FtpAction::Upload, {}, files});
  }
  void upload(const FtpUpload& files, const FtpDone& done) {
    start({FtpAction::Upload, {}, files}, done);
  }
  /// Removes `remoteFile` on the server.
  [[nodiscard]] FtpError remove(const QString& remoteFile) {
    return perform({FtpAction::DeleteFile, {}, {QString(), remoteFile, false}});
  }
  void remove(const QString& remoteFile, const FtpDone& done) {
    start({FtpAction::DeleteFile, {}, {QString(), remoteFile, false}}, done);
  }
  /// Ends the session; the connection is gone afterwards whatever the server answers, so there
  /// is nothing to report. The error state stays as the last action left it.
  void logoff() { static_cast<void>(perform({FtpAction::Logoff, {}, {}})); }

  /// An action started with a `done` has not completed yet.
  virtual bool busy() const { return false; }

  FtpError lastError() const { return LastError; }
  /// A readable description of the last error, empty after a completed action.
  const QString& lastErrorDescription() const { return LastErrorDescription; }
  /// Notes on how the server is being handled (a fallback taken), each given once; for the
  /// debug window. Taking them empties the list.
  QStringList takeNotes() { return std::exchange(Notes, {}); }

protected:
  /// Performs `request` and answers its outcome once it has completed.
  virtual FtpError perform(const FtpRequest& request) = 0;
  /// Starts `request` and returns; `done` gets the outcome. A control whose actions never block
  /// may keep this default, which completes the action before returning.
  virtual void start(const FtpRequest& request, const FtpDone& done) { done(perform(request)); }

  FtpError LastError = FtpError::None;
  QString LastErrorDescription;
  QStringList Notes;
};

} // namespace vantelo
