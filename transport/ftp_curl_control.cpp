#include "transport/ftp_curl_control.h"

#include "interfaces/ftp_temporary_name.h"
#include "transport/ftp_url.h"

#include <QDir>
#include <QMetaObject>

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <future>
#include <utility>

namespace vantelo {

namespace {

/// What each libcurl failure means to the station; anything not listed is a broken transfer.
/// A refused peer is a TLS failure for FTPS and a rejected host key for SFTP (see failFromCurl).
constexpr std::array<std::pair<CURLcode, FtpError>, 20> kCurlErrors{{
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
    {CURLE_USE_SSL_FAILED, FtpError::TlsFailed},
    {CURLE_SSL_CONNECT_ERROR, FtpError::TlsFailed},
    {CURLE_PEER_FAILED_VERIFICATION, FtpError::TlsFailed},
    {CURLE_SSL_CACERT_BADFILE, FtpError::TlsFailed},
    {CURLE_SSL_CERTPROBLEM, FtpError::TlsFailed},
    {CURLE_SSL_CIPHER, FtpError::TlsFailed},
    {CURLE_SSH, FtpError::TransferFailed},
}};

constexpr long kFtpFileDeleted = 250;
constexpr long kFtpRenamePending = 350;

/// libcurl's global state is set up once, before the first handle, and never torn down: other
/// parts of the program may hold handles of their own until exit.
void initialiseCurlOnce() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

Slist slistOf(const std::vector<std::string>& lines) {
  Slist list;
  for (const std::string& line : lines) {
    list.reset(curl_slist_append(list.release(), line.c_str()));
  }
  return list;
}

const char* protocolsOf(FtpProtocol protocol) {
  switch (protocol) {
  case FtpProtocol::FtpsImplicit:
    return "ftps";
  case FtpProtocol::Sftp:
    return "sftp";
  case FtpProtocol::Ftp:
  case FtpProtocol::Ftps:
    break;
  }
  return "ftp";
}

/// A path as one argument of libcurl's SFTP commands, which split on blanks outside quotes.
std::string sftpArgument(const QString& path) {
  std::string quoted = "\"";
  for (const char c : path.toStdString()) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + '"';
}

std::string withHome(const QString& path) {
  if (path.startsWith(QStringLiteral("~/"))) {
    return (QDir::homePath() + path.mid(1)).toStdString();
  }
  return path.toStdString();
}

size_t readLocalFile(char* buffer, size_t size, size_t count, void* file) {
  const qint64 read = static_cast<QFile*>(file)->read(buffer, static_cast<qint64>(size) *
                                                                  static_cast<qint64>(count));
  return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

/// FTP replies reach the header callback one line at a time.
size_t readReply(char* buffer, size_t size, size_t count, void* heard) {
  auto* replies = static_cast<CurlFtpControl::Heard*>(heard);
  replies->LastReply.assign(buffer, size * count);
  while (!replies->LastReply.empty() &&
         (replies->LastReply.back() == '\n' || replies->LastReply.back() == '\r')) {
    replies->LastReply.pop_back();
  }
  if (replies->LastReply.rfind(std::to_string(kFtpRenamePending) + ' ', 0) == 0) {
    replies->RenameSourceAccepted = true;
  }
  return size * count;
}

/// libcurl asks this during every phase of a request, also while it waits for a reply inside one
/// of its own blocking steps, but not while it waits for the answer to the QUIT that closes a
/// connection (abandonRunning shuts the sockets down for that); a nonzero answer ends the
/// request.
int abandonWhenAsked(void* abandon, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abandon)->load() ? 1 : 0;
}

int checkHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* heard) {
  static_cast<CurlFtpControl::Heard*>(heard)->HostKeyMatch = match;
  return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

} // namespace

void CurlFtpControl::EasyDeleter::operator()(CURL* handle) const {
  curl_easy_cleanup(handle);
}

CurlFtpControl::CurlFtpControl() {
  initialiseCurlOnce();
  Transfer = std::make_unique<CurlMultiTransfer>();
  Handle.reset(curl_easy_init());
}

CurlFtpControl::~CurlFtpControl() {
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  Worker.post([this, &closed] {
    Handle.reset();
    Transfer.reset();
    closed.set_value();
  });
  // The running action may finish in the grace; after it, a stalled one is abandoned, and the
  // wait is then at most the transfer's next look at the flag.
  if (done.wait_for(std::chrono::milliseconds(kStopGraceMs)) != std::future_status::ready) {
    abandonRunning();
  }
  done.wait();
}

void CurlFtpControl::abandonRunning() {
  Abandon = true;
  Sockets.shutDownAll();
}

void CurlFtpControl::take(const FtpRequest& request) {
  switch (request.action) {
  case FtpAction::Logon:
    Server = request.server;
    break;
  case FtpAction::Upload:
  case FtpAction::DeleteFile:
    Files = request.files;
    break;
  case FtpAction::Logoff:
    break;
  }
}

FtpError CurlFtpControl::perform(const FtpRequest& request) {
  const FtpAction action = request.action;
  if (Running) {
    if (action != FtpAction::Logoff) {
      return FtpError::Busy;
    }
    // The running action ends at once; the logoff then runs after it on the worker.
    abandonRunning();
  } else {
    take(request);
  }
  // Running stays the started action's until its outcome arrives.
  const bool ownsRunning = !Running;
  Running = true;
  FtpError result = FtpError::None;
  Worker.run([this, action, &result] { result = act(action); });
  if (ownsRunning) {
    Running = false;
  }
  return result;
}

void CurlFtpControl::start(const FtpRequest& request, const FtpDone& done) {
  if (Running) {
    done(FtpError::Busy);
    return;
  }
  const FtpAction action = request.action;
  take(request);
  Running = true;
  Abandon = false;
  if (action == FtpAction::Upload) {
    // Opened here, when the upload is asked for: a capture that renames its picture over the
    // file meanwhile must not change what goes out, which may be a picture that is to be
    // published while the next one is not. A file that does not open is said by the upload.
    Upload.close();
    Upload.setFileName(Files.localFile);
    (void)Upload.open(QIODevice::ReadOnly);
  }
  Worker.post([this, action, done] {
    const FtpError result = act(action);
    QMetaObject::invokeMethod(
        &Outcomes,
        [this, result, done] {
          Running = false;
          done(result);
        },
        Qt::QueuedConnection);
  });
}

FtpError CurlFtpControl::act(FtpAction action) {
  if (action == FtpAction::Logoff) {
    // Leaves the error state alone: the outcome of an abandoned action may be read meanwhile.
    return performLogoff();
  }
  LastError = FtpError::None;
  LastErrorDescription.clear();
  LastCurlCode = CURLE_OK;
  switch (action) {
  case FtpAction::Logon:
    return performLogon();
  case FtpAction::DeleteFile:
    return performDelete();
  case FtpAction::Upload: {
    const FtpError error = performUpload();
    Upload.close();
    return error;
  }
  case FtpAction::Logoff:
    break;
  }
  return FtpError::None;
}

FtpError CurlFtpControl::performLogon() {
  const auto url = ftpDirectoryUrl(Server.protocol, Server.remoteHost);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid server given"));
  }
  Rename = RenameMode::Over;
  prepareRequest(*url);
  // A request without a body on the login directory connects and logs on, and nothing more.
  curl_easy_setopt(Handle.get(), CURLOPT_NOBODY, 1L);
  return failFromCurl(perform());
}

FtpError CurlFtpControl::performDelete() {
  if (!isValidRemoteFileName(Files.remoteFile)) {
    return fail(FtpError::RemoteRefused, QStringLiteral("Invalid remote file name"));
  }
  // For FTP the leading "*" lets a refused DELE (no such file) leave the connection open, and the
  // reply code tells the outcome instead; a refused SFTP command keeps the connection anyway.
  const FtpError error =
      sendCommands({removeCommand(Files.remoteFile, Server.protocol != FtpProtocol::Sftp)});
  if (error != FtpError::None || Server.protocol == FtpProtocol::Sftp) {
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

FtpError CurlFtpControl::performUpload() {
  if (!Files.atomic || Rename == RenameMode::NotSupported) {
    return store(Files.remoteFile, {});
  }
  if (!isValidRemoteFileName(Files.remoteFile)) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid remote file given"));
  }
  const QString temporary = temporaryRemoteFileName(Files.remoteFile, Files.localFile);
  const FtpError error = store(temporary, renameCommands(temporary, Files.remoteFile));
  if (LastCurlCode != CURLE_QUOTE_ERROR) {
    // Done, or failed before the rename: a cut-off upload leaves the final name as it was, and
    // the temporary file goes with the next delete.
    return error;
  }
  return completeRefusedRename(temporary);
}

FtpError CurlFtpControl::completeRefusedRename(const QString& temporary) {
  const QString reason = Server.protocol == FtpProtocol::Sftp
                             ? QString::fromUtf8(ErrorText)
                             : QString::fromStdString(Replies.LastReply);
  // An FTP server that took RNFR but not RNTO refuses only to replace; for SFTP the one rename
  // command does not tell, so the delete is tried first.
  if (Rename == RenameMode::Over &&
      (Replies.RenameSourceAccepted || Server.protocol == FtpProtocol::Sftp)) {
    Rename = RenameMode::DeleteFirst;
    if (sendCommands(renameCommands(temporary, Files.remoteFile)) == FtpError::None) {
      Notes << QStringLiteral("The server does not rename over an existing file (%1); the "
                              "published file is deleted just before each rename")
                   .arg(reason);
      return FtpError::None;
    }
  }
  Rename = RenameMode::NotSupported;
  Notes << QStringLiteral("The server refuses renames (%1); uploads go straight to the published "
                          "name until the next logon")
               .arg(reason);
  LastError = FtpError::None;
  LastErrorDescription.clear();
  return store(Files.remoteFile, {removeCommand(temporary, true)});
}

FtpError CurlFtpControl::performLogoff() {
  // Closing the handles sends QUIT on the kept connection; the next logon starts afresh.
  Handle.reset(curl_easy_init());
  Transfer = std::make_unique<CurlMultiTransfer>();
  Abandon = false;
  return FtpError::None;
}

FtpError CurlFtpControl::store(const QString& remoteFile,
                               const std::vector<std::string>& afterwards) {
  const auto url = ftpFileUrl(Server.protocol, Server.remoteHost, remoteFile);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid server or remote file given"));
  }
  if (!Upload.isOpen()) {
    Upload.setFileName(Files.localFile);
    (void)Upload.open(QIODevice::ReadOnly);
  }
  if (!Upload.isOpen()) {
    return fail(FtpError::LocalFileError,
                QStringLiteral("Cannot read %1: %2").arg(Files.localFile, Upload.errorString()));
  }
  const Slist commands = slistOf(afterwards);
  prepareRequest(*url);
  curl_easy_setopt(Handle.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(Handle.get(), CURLOPT_READFUNCTION, &readLocalFile);
  curl_easy_setopt(Handle.get(), CURLOPT_READDATA, &Upload);
  curl_easy_setopt(Handle.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Upload.size()));
  curl_easy_setopt(Handle.get(), CURLOPT_POSTQUOTE, commands.get());
  const FtpError error = failFromCurl(perform());
  Upload.close();
  return error;
}

FtpError CurlFtpControl::sendCommands(const std::vector<std::string>& commands) {
  const auto url = ftpDirectoryUrl(Server.protocol, Server.remoteHost);
  if (!url) {
    return fail(FtpError::NoRemoteHost, QStringLiteral("No valid server given"));
  }
  const Slist list = slistOf(commands);
  prepareRequest(*url);
  curl_easy_setopt(Handle.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(Handle.get(), CURLOPT_QUOTE, list.get());
  return failFromCurl(perform());
}

std::vector<std::string> CurlFtpControl::renameCommands(const QString& from,
                                                        const QString& to) const {
  std::vector<std::string> commands;
  if (Rename == RenameMode::DeleteFirst) {
    commands.push_back(removeCommand(to, true));
  }
  if (Server.protocol == FtpProtocol::Sftp) {
    commands.push_back("rename " + sftpArgument(from) + ' ' + sftpArgument(to));
  } else {
    commands.push_back("RNFR " + from.toStdString());
    commands.push_back("RNTO " + to.toStdString());
  }
  return commands;
}

std::string CurlFtpControl::removeCommand(const QString& name, bool mayFail) const {
  const std::string command = Server.protocol == FtpProtocol::Sftp ? "rm " + sftpArgument(name)
                                                                   : "DELE " + name.toStdString();
  return mayFail ? '*' + command : command;
}

void CurlFtpControl::prepareRequest(const std::string& url) {
  CURL* handle = Handle.get();
  // A reset keeps the live connection, so every request after the logon reuses it.
  curl_easy_reset(handle);
  Url = url;
  UserText = Server.user.toStdString();
  PasswordText = Server.password.toStdString();
  ErrorText[0] = '\0';
  Replies = {};
  curl_easy_setopt(handle, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocolsOf(Server.protocol));
  curl_easy_setopt(handle, CURLOPT_USERNAME, UserText.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, ErrorText);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, StallTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, StallTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abandonWhenAsked);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &Abandon);
  Sockets.watch(handle);
  if (Server.protocol == FtpProtocol::Sftp) {
    KeyFileText = withHome(Server.keyFile);
    if (Server.keyFile.isEmpty()) {
      curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES,
                       static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
      curl_easy_setopt(handle, CURLOPT_PASSWORD, PasswordText.c_str());
    } else {
      // The password only unlocks the key; it is never offered to the server.
      curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
      curl_easy_setopt(handle, CURLOPT_SSH_PRIVATE_KEYFILE, KeyFileText.c_str());
      curl_easy_setopt(handle, CURLOPT_KEYPASSWD, PasswordText.c_str());
    }
    if (Server.verify) {
      // Without a known_hosts file libcurl would take any host key.
      KnownHostsText = withHome(Server.knownHosts);
      curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, KnownHostsText.c_str());
      curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, &checkHostKey);
      curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, &Replies);
    }
    return;
  }
  curl_easy_setopt(handle, CURLOPT_PASSWORD, PasswordText.c_str());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &readReply);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &Replies);
  curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT,
                   Server.transferMode == FtpTransferMode::Ascii ? 1L : 0L);
  // No directory changes: every name is sent as it stands, relative to the login directory.
  curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  if (Server.protocol != FtpProtocol::Ftp) {
    // TLS on the control and every data connection, or no session at all.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, Server.verify ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, Server.verify ? 2L : 0L);
    if (!Server.caFile.isEmpty()) {
      CAFileText = withHome(Server.caFile);
      curl_easy_setopt(handle, CURLOPT_CAINFO, CAFileText.c_str());
    }
  }
}

int CurlFtpControl::perform() {
  return Transfer->perform(Handle.get());
}

FtpError CurlFtpControl::fail(FtpError error, const QString& description) {
  LastError = error;
  LastErrorDescription = description;
  return error;
}

QString CurlFtpControl::serverName() const {
  return Server.remoteHost.trimmed();
}

FtpError CurlFtpControl::failFromCurl(int curlCode) {
  LastCurlCode = curlCode;
  const auto code = static_cast<CURLcode>(curlCode);
  if (code == CURLE_OK) {
    return FtpError::None;
  }
  if (Replies.HostKeyMatch >= 0 && Replies.HostKeyMatch != CURLKHMATCH_OK) {
    const QString known = Server.knownHosts;
    return fail(
        FtpError::HostKeyRejected,
        Replies.HostKeyMatch == CURLKHMATCH_MISMATCH
            ? QStringLiteral("host key of %1 does not match the one in %2").arg(serverName(), known)
            : QStringLiteral("host key of %1 is not in %2").arg(serverName(), known));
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

} // namespace vantelo
