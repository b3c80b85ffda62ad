#include "station/platform/ftp_curl_control.h"

#include "station/platform/ftp_url.h"

#include <curl/curl.h>

#include <array>
#include <utility>

namespace vantelo {

namespace {

/// What each libcurl failure means to the station; anything not listed is a broken transfer.
constexpr std::array<std::pair<CURLcode, FtpError>, 13> kCurlErrors{{
    {CURLE_URL_MALFORMAT, FtpError::NoRemoteHost},
    {CURLE_COULDNT_RESOLVE_HOST, FtpError::ConnectFailed},
    {CURLE_COULDNT_CONNECT, FtpError::ConnectFailed},
    {CURLE_LOGIN_DENIED, FtpError::LoginDenied},
    {CURLE_OPERATION_TIMEDOUT, FtpError::Timeout},
    {CURLE_FTP_ACCEPT_TIMEOUT, FtpError::Timeout},
    {CURLE_READ_ERROR, FtpError::LocalFileError},
    {CURLE_FILE_COULDNT_READ_FILE, FtpError::LocalFileError},
    {CURLE_QUOTE_ERROR, FtpError::RemoteRefused},
    {CURLE_REMOTE_ACCESS_DENIED, FtpError::RemoteRefused},
    {CURLE_UPLOAD_FAILED, FtpError::RemoteRefused},
    {CURLE_REMOTE_FILE_NOT_FOUND, FtpError::RemoteRefused},
    {CURLE_REMOTE_DISK_FULL, FtpError::RemoteRefused},
}};

constexpr long kFtpFileDeleted = 250;

/// libcurl's global state is set up once, before the first handle, and never torn down: other
/// parts of the program may hold handles of their own until exit.
void initialiseCurlOnce() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

void CurlFtpControl::EasyDeleter::operator()(CURL* handle) const {
  // Closing the handle closes its kept control connection with QUIT.
  curl_easy_cleanup(handle);
}

CurlFtpControl::CurlFtpControl() {
  initialiseCurlOnce();
  Transfer = std::make_unique<CurlMultiTransfer>();
  Handle.reset(curl_easy_init());
}

CurlFtpControl::~CurlFtpControl() = default;

FtpError CurlFtpControl::setAction(FtpAction action) {
  if (Running) {
    return fail(FtpError::Busy, QStringLiteral("Another FTP action is still running"));
  }
  Running = true;
  LastError = FtpError::None;
  LastErrorDescription.clear();
  FtpError result = FtpError::None;
  switch (action) {
  case FtpAction::Logon:
    result = logon();
    break;
  case FtpAction::DeleteFile:
    result = deleteFile();
    break;
  case FtpAction::Upload:
    result = upload();
    break;
  case FtpAction::Logoff:
    result = logoff();
    break;
  }
  Running = false;
  return result;
}

FtpError CurlFtpControl::logon() {
  const auto url = ftpDirectoryUrl(RemoteHost);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid FTP server given"));
  }
  prepareRequest(*url);
  // A request without a body on the login directory connects and logs on, and nothing more.
  curl_easy_setopt(Handle.get(), CURLOPT_NOBODY, 1L);
  return failFromCurl(perform());
}

FtpError CurlFtpControl::deleteFile() {
  const auto url = ftpDirectoryUrl(RemoteHost);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid FTP server given"));
  }
  if (!isValidRemoteFileName(RemoteFile)) {
    return fail(FtpError::RemoteRefused, QStringLiteral("Invalid remote file name"));
  }
  // The leading "*" lets a refused DELE (no such file) leave the connection open; the reply code
  // tells the outcome instead.
  const std::string command = "*DELE " + RemoteFile.toStdString();
  std::unique_ptr<curl_slist, SlistDeleter> commands(curl_slist_append(nullptr, command.c_str()));
  prepareRequest(*url);
  curl_easy_setopt(Handle.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(Handle.get(), CURLOPT_QUOTE, commands.get());
  const FtpError error = failFromCurl(perform());
  if (error != FtpError::None) {
    return error;
  }
  long reply = 0;
  curl_easy_getinfo(Handle.get(), CURLINFO_RESPONSE_CODE, &reply);
  if (reply != kFtpFileDeleted) {
    return fail(FtpError::RemoteRefused,
                QStringLiteral("The server did not delete the file (reply %1)").arg(reply));
  }
  return FtpError::None;
}

FtpError CurlFtpControl::upload() {
  const auto url = ftpFileUrl(RemoteHost, RemoteFile);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid FTP server or remote file given"));
  }
  Upload.setFileName(LocalFile);
  if (!Upload.open(QIODevice::ReadOnly)) {
    return fail(FtpError::LocalFileError,
                QStringLiteral("Cannot read %1: %2").arg(LocalFile, Upload.errorString()));
  }
  prepareRequest(*url);
  curl_easy_setopt(Handle.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(Handle.get(), CURLOPT_READFUNCTION, &CurlFtpControl::readLocalFile);
  curl_easy_setopt(Handle.get(), CURLOPT_READDATA, this);
  curl_easy_setopt(Handle.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Upload.size()));
  const FtpError error = failFromCurl(perform());
  Upload.close();
  return error;
}

FtpError CurlFtpControl::logoff() {
  // Closing the handle sends QUIT on the kept connection; the next logon starts afresh.
  Worker.run([this] {
    Transfer = std::make_unique<CurlMultiTransfer>();
    Handle.reset(curl_easy_init());
  });
  return FtpError::None;
}

void CurlFtpControl::prepareRequest(const std::string& url) {
  CURL* handle = Handle.get();
  // A reset keeps the live connection, so every request after the logon reuses it.
  curl_easy_reset(handle);
  Url = url;
  UserText = User.toStdString();
  PasswordText = Password.toStdString();
  ErrorText[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(handle, CURLOPT_USERNAME, UserText.c_str());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, PasswordText.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, ErrorText);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, TransferMode == FtpTransferMode::Ascii ? 1L : 0L);
  // No directory changes: every name is sent as it stands, relative to the login directory.
  curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, StallTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, StallTimeoutSeconds);
}

int CurlFtpControl::perform() {
  int code = CURLE_OK;
  Worker.run([this, &code] { code = Transfer->perform(Handle.get()); });
  return code;
}

FtpError CurlFtpControl::fail(FtpError error, const QString& description) {
  LastError = error;
  LastErrorDescription = description;
  return error;
}

FtpError CurlFtpControl::failFromCurl(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  if (code == CURLE_OK) {
    return FtpError::None;
  }
  FtpError error = FtpError::TransferFailed;
  for (const auto& [curlError, ftpError] : kCurlErrors) {
    if (curlError == code) {
      error = ftpError;
    }
  }
  const QString detail = ErrorText[0] != '\0' ? QString::fromUtf8(ErrorText)
                                              : QString::fromUtf8(curl_easy_strerror(code));
  return fail(error, detail);
}

size_t CurlFtpControl::readLocalFile(char* buffer, size_t size, size_t count, void* self) {
  auto* control = static_cast<CurlFtpControl*>(self);
  const qint64 read = control->Upload.read(buffer, static_cast<qint64>(size * count));
  return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

} // namespace vantelo
