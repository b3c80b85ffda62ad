#pragma once

#include "interfaces/ftp_control.h"
#include "transport/curl_multi_transfer.h"
#include "transport/curl_sockets.h"
#include "transport/serving_worker.h"

#include <QFile>
#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vantelo {

/// The FTP control over libcurl, for FTP, FTPS (explicit and implicit) and SFTP. One easy
/// handle lives as long as the control, so the connection opened by the logon is kept and reused
/// by every following action; when the server has dropped it, libcurl notices on the next
/// action, connects and logs on again with the server of the last logon.
///
/// Each action runs on one long-lived worker thread. A started action is handed over and the
/// call returns; its outcome comes back as an event. The waiting form waits for it in a local
/// event loop, so the program
/// keeps answering (ticks, the web server) during a transfer. The destructor gives a running
/// action a short grace, then abandons it: an atomic upload then leaves the published file as
/// it was.
/// Transfers are binary and passive; a connect timeout and a stall timeout bound every action.
/// TLS never falls back to clear text, and servers are verified unless the server's `verify` is
/// off.
class CurlFtpControl final : public FtpControl {
public:
  CurlFtpControl();
  ~CurlFtpControl() override;
  CurlFtpControl(const CurlFtpControl&) = delete;
  CurlFtpControl& operator=(const CurlFtpControl&) = delete;

  bool busy() const override { return Running; }

  /// How long the destructor lets a running action go on before it abandons it.
  static constexpr int kStopGraceMs = 2000;

  /// Seconds allowed to reach the server and log on.
  void setConnectTimeout(long seconds) { ConnectTimeoutSeconds = seconds; }
  /// Seconds a reply or the data connection may stay silent before the action fails.
  static constexpr long kDefaultStallTimeoutSeconds = 30;
  void setStallTimeout(long seconds) { StallTimeoutSeconds = seconds; }

private:
  struct EasyDeleter {
    void operator()(CURL* handle) const;
  };
  using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

public:
  /// What the server said during the current request, as libcurl's callbacks saw it.
  struct Heard {
    bool RenameSourceAccepted = false; ///< an FTP RNFR was answered 350
    std::string LastReply;             ///< the last FTP reply line
    int HostKeyMatch = -1;             ///< libcurl's known_hosts verdict, -1 before any
  };

protected:
  FtpError perform(const FtpRequest& request) override;
  void start(const FtpRequest& request, const FtpDone& done) override;

private:
  /// How the server takes the rename that completes an atomic upload, as learnt since the logon.
  enum class RenameMode {
    Over,         ///< renames over the final name
    DeleteFirst,  ///< refuses to rename over a file: the final name is deleted just before
    NotSupported, ///< refuses renames: uploads go to the final name until the next logon
  };

  /// Ends the running action now: the flag for libcurl's progress callback, and its sockets shut
  /// down for the waits that never ask it.
  void abandonRunning();
  /// Keeps what `request` brings: a logon's server, an upload's or a removal's files.
  void take(const FtpRequest& request);
  /// Performs `action` on the worker thread, from a cleared error state.
  FtpError act(FtpAction action);
  FtpError performLogon();
  FtpError performDelete();
  FtpError performUpload();
  FtpError performLogoff();

  /// Uploads the local file to `remoteFile`, then sends `afterwards` on the same connection.
  FtpError store(const QString& remoteFile, const std::vector<std::string>& afterwards);
  /// Sends `commands` on the connection, with nothing transferred.
  FtpError sendCommands(const std::vector<std::string>& commands);
  /// The commands that move `from` over `to` in the current rename mode.
  std::vector<std::string> renameCommands(const QString& from, const QString& to) const;
  /// The command that removes `name`; a leading "*" lets it fail without ending the request.
  std::string removeCommand(const QString& name, bool mayFail) const;
  /// After a refused rename: learns what the server does not take and completes the upload the
  /// way it does.
  FtpError completeRefusedRename(const QString& temporary);

  /// Resets the handle's options for a new request on `url` with the current properties.
  void prepareRequest(const std::string& url);
  /// Performs the prepared request on the worker; returns the libcurl result code.
  int perform();
  FtpError fail(FtpError error, const QString& description);
  FtpError failFromCurl(int curlCode);
  /// The name the server is addressed by in texts: the host as configured.
  QString serverName() const;

  // The destructor lets the worker close the handles (the multi handle's cleanup sends QUIT on a
  // kept connection) before the worker and the receiver of outcomes go.
  QObject Outcomes; ///< receives the outcomes of started actions on the caller's thread
  /// Declared before the worker and the handles, so it outlives every connection they close.
  CurlSockets Sockets;
  ServingWorker Worker;
  std::unique_ptr<CurlMultiTransfer> Transfer;
  EasyHandle Handle;
  bool Running = false; ///< read and written on the caller's thread only
  std::atomic<bool> Abandon{false};
  long ConnectTimeoutSeconds = 15;
  long StallTimeoutSeconds = kDefaultStallTimeoutSeconds;
  RenameMode Rename = RenameMode::Over;
  FtpServer Server; ///< the server of the last logon, which every action goes to
  FtpUpload Files;  ///< what the current upload sends, or names the file a removal removes
  // Everything libcurl reads during a request stays alive here until the next one.
  std::string Url;
  std::string UserText;
  std::string PasswordText;
  std::string CAFileText;
  std::string KnownHostsText;
  std::string KeyFileText;
  std::vector<std::string> Commands;
  QFile Upload;
  char ErrorText[256] = {};
  Heard Replies;
  int LastCurlCode = 0; ///< libcurl's result of the last request
};

} // namespace vantelo
