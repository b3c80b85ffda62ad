#pragma once

#include <QString>

#include <cstdint>

namespace vantelo {

/// Transfer modes of the FTP control; the station always uploads in binary.
enum class FtpTransferMode : int32_t { Default = 0, Ascii = 1, Binary = 2 };

/// The actions the station performs by assigning `Action`; values are those callers exchange.
enum class FtpAction : int32_t { Logon = 2, Logoff = 3, Upload = 5, DeleteFile = 6 };

/// Error codes an action reports; 0 means the action completed.
enum class FtpError : int32_t {
  None = 0,
  NoRemoteHost = 1,   ///< `RemoteHost` is empty or not a valid host[:port]
  ConnectFailed = 2,  ///< the server could not be reached
  LoginDenied = 3,    ///< the server refused the user name or password
  Timeout = 4,        ///< the connect or stall timeout expired
  RemoteRefused = 5,  ///< the server refused the command (missing file, no permission)
  LocalFileError = 6, ///< `LocalFile` could not be read
  TransferFailed = 7, ///< the connection broke or the server misbehaved
  Busy = 8,           ///< another action of this control is still running
};

/// The FTP client the transport steps drive. Properties are plain members; performing an action
/// blocks until it has completed or failed, while the program's event loop keeps running (ticks
/// and listener events may be dispatched inside it). Each action first clears the error state.
class FtpControl {
public:
  FtpTransferMode TransferMode = FtpTransferMode::Binary;
  QString RemoteHost; ///< host name or address, optionally followed by ":port"
  QString User;
  QString Password;   ///< never logged or shown
  QString LocalFile;  ///< full local path of the file to upload
  QString RemoteFile; ///< remote file name, relative to the login directory

  virtual ~FtpControl() = default;

  /// Performs `action` with the current properties and returns its error (FtpError::None when it
  /// completed). The error and its description stay readable until the next action.
  virtual FtpError setAction(FtpAction action) = 0;

  FtpError lastError() const { return LastError; }
  /// A readable description of the last error, empty after a completed action.
  const QString& lastErrorDescription() const { return LastErrorDescription; }

protected:
  FtpError LastError = FtpError::None;
  QString LastErrorDescription;
};

} // namespace vantelo
