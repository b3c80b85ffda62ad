#pragma once

#include "station/platform/curl_multi_transfer.h"
#include "station/platform/ftp_control.h"
#include "station/platform/serving_worker.h"

#include <QFile>

#include <functional>
#include <memory>
#include <string>

namespace vantelo {

/// The FTP control over libcurl. One easy handle lives as long as the control, so the control
/// connection opened by the logon is kept and reused by every following action; when the server
/// has dropped it, libcurl notices on the next action, connects and logs on again with the
/// current `User` and `Password`.
///
/// Each action runs on one long-lived worker thread while the calling thread waits in a local
/// event loop, so the program keeps answering (ticks, the web server) during a transfer. Transfers are binary
/// and passive; a connect timeout and a stall timeout bound every action.
class CurlFtpControl final : public FtpControl {
public:
  CurlFtpControl();
  ~CurlFtpControl() override;
  CurlFtpControl(const CurlFtpControl&) = delete;
  CurlFtpControl& operator=(const CurlFtpControl&) = delete;

  FtpError setAction(FtpAction action) override;

  /// Seconds allowed to reach the server and log on.
  void setConnectTimeout(long seconds) { ConnectTimeoutSeconds = seconds; }
  /// Seconds a reply or the data connection may stay silent before the action fails.
  void setStallTimeout(long seconds) { StallTimeoutSeconds = seconds; }

private:
  struct EasyDeleter {
    void operator()(CURL* handle) const;
  };
  using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

  FtpError logon();
  FtpError deleteFile();
  FtpError upload();
  FtpError logoff();

  /// Resets the handle's options for a new request on `url` with the current credentials.
  void prepareRequest(const std::string& url);
  /// Performs the prepared request; returns the libcurl result code.
  int perform();
  FtpError fail(FtpError error, const QString& description);
  FtpError failFromCurl(int curlCode);

  static size_t readLocalFile(char* buffer, size_t size, size_t count, void* self);

  // Destroyed in reverse order: the easy handle, then the multi handle, whose cleanup closes the
  // kept connection with QUIT, then the idle worker.
  ServingWorker Worker;
  std::unique_ptr<CurlMultiTransfer> Transfer;
  EasyHandle Handle;
  bool Running = false;
  long ConnectTimeoutSeconds = 15;
  long StallTimeoutSeconds = 30;
  // Everything libcurl reads during a request stays alive here until the next one.
  std::string Url;
  std::string UserText;
  std::string PasswordText;
  QFile Upload;
  char ErrorText[256] = {};
};

} // namespace vantelo
