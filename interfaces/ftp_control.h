#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>

namespace vantelo {

/// Transfer modes of the FTP control; the station always uploads in binary.
enum class FtpTransferMode : int32_t { Default = 0, Ascii = 1, Binary = 2 };

/// The actions the station performs by assigning `Action`; values are those callers exchange.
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
  NoRemoteHost = 1,    ///< `RemoteHost` is empty or not a valid host[:port]
  ConnectFailed = 2,   ///< the server could not be reached
  LoginDenied = 3,     ///< the server refused the user name, password or key
  Timeout = 4,         ///< the connect or stall timeout expired
  RemoteRefused = 5,   ///< the server refused the command (missing file, no permission)
  LocalFileError = 6,  ///< `LocalFile` (or `KeyFile`, `CAFile`) could not be read
  TransferFailed = 7,  ///< the connection broke or the server misbehaved
  Busy = 8,            ///< another action of this control is still running
  TlsFailed = 9,       ///< no TLS offered, or the certificate or host name did not check out
  HostKeyRejected = 10 ///< the SSH host key is not the known one
};

/// The FTP client the transport steps drive. Properties are plain members; performing an action
/// blocks until it has completed or failed, while the program's event loop keeps running (ticks
/// and listener events may be dispatched inside it). Each action first clears the error state.
class FtpControl {
public:
  FtpTransferMode TransferMode = FtpTransferMode::Binary;
  FtpProtocol Protocol = FtpProtocol::Ftp;
  QString RemoteHost; ///< host name or address, optionally followed by ":port"
  QString User;
  QString Password;   ///< never logged or shown; unlocks `KeyFile` when that is set
  QString LocalFile;  ///< full local path of the file to upload
  QString RemoteFile; ///< remote file name, relative to the login directory
  /// Check the FTPS server's certificate and name, or the SFTP server's host key. Off only for
  /// test rigs.
  bool Verify = true;
  QString CAFile; ///< PEM file of the CAs an FTPS server is checked against; empty: the system's
  QString KnownHosts; ///< the known_hosts file an SFTP host key is checked against ("~/" allowed)
  QString KeyFile;    ///< private key for an SFTP logon; empty: password logon
  /// Upload to a temporary name beside `RemoteFile` and rename it over `RemoteFile` when whole,
  /// so the remote name always holds a complete file.
  bool AtomicUpload = false;

  virtual ~FtpControl() = default;

  /// Performs `action` with the current properties and returns its error (FtpError::None when it
  /// completed). The error and its description stay readable until the next action.
  virtual FtpError setAction(FtpAction action) = 0;

  /// Starts `action` with the current properties and returns at once: the station's tick never
  /// waits for the network. `done` gets the action's error on the caller's event loop once it has
  /// completed; the properties stay as they are until then. While an action runs, `done` gets
  /// FtpError::Busy at once, and a Logoff abandons the running action. A control whose actions
  /// never block may keep this default, which completes the action before returning.
  virtual void start(FtpAction action, const std::function<void(FtpError)>& done) {
    done(setAction(action));
  }
  /// An action started with start() has not completed yet.
  virtual bool busy() const { return false; }

  FtpError lastError() const { return LastError; }
  /// A readable description of the last error, empty after a completed action.
  const QString& lastErrorDescription() const { return LastErrorDescription; }
  /// Notes on how the server is being handled (a fallback taken), each given once; for the
  /// debug window. Taking them empties the list.
  QStringList takeNotes() { return std::exchange(Notes, {}); }

protected:
  FtpError LastError = FtpError::None;
  QString LastErrorDescription;
  QStringList Notes;
};

} // namespace vantelo
