/*
 * Turns the configured server text and a remote file name into the percent-encoded URLs that
 * libcurl is given, or nullopt when either is unusable. Both public builders go through
 * directoryUrl, which splits the host text, checks host and port and sets the login directory as
 * path; ftpFileUrl then replaces that path with one that includes the name. Nothing here keeps
 * state.
 */
#include "transport/ftp_url.h"

#include <QUrl>

#include <algorithm>

namespace vantelo {

namespace {

/// Splits "host", "host:port", "[v6]" and "[v6]:port"; the port text is empty when none is given.
bool splitHostPort(const QString& text, QString& host, QString& port) {
  if (text.startsWith(QLatin1Char('['))) {
    const auto close = text.indexOf(QLatin1Char(']'));
    if (close < 0) {
      return false;
    }
    // For "[::1]:2121" close is 4, so the host is "::1", the rest ":2121" and the port "2121".
    host = text.mid(1, close - 1);
    const QString rest = text.mid(close + 1);
    if (rest.isEmpty()) {
      return true;
    }
    if (!rest.startsWith(QLatin1Char(':'))) {
      return false;
    }
    port = rest.mid(1);
    return true;
  }
  const auto colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) {
    host = text;
    return true;
  }
  host = text.left(colon);
  port = text.mid(colon + 1);
  // A second colon means an IPv6 address without brackets, where host and port cannot be told
  // apart.
  return !port.contains(QLatin1Char(':'));
}

QString schemeOf(FtpProtocol protocol) {
  switch (protocol) {
  case FtpProtocol::FtpsImplicit:
    return QStringLiteral("ftps");
  case FtpProtocol::Sftp:
    return QStringLiteral("sftp");
  case FtpProtocol::Ftp:
  case FtpProtocol::Ftps:
    // Explicit FTPS connects as plain ftp; prepareRequest then demands TLS through
    // CURLOPT_USE_SSL.
    break;
  }
  return QStringLiteral("ftp");
}

/// The login directory: where FTP servers start a session, and the home directory for SFTP,
/// whose paths are otherwise absolute.
QString loginDirectoryOf(FtpProtocol protocol) {
  return protocol == FtpProtocol::Sftp ? QStringLiteral("/~/") : QStringLiteral("/");
}

std::optional<QUrl> directoryUrl(FtpProtocol protocol, const QString& remoteHost) {
  QString host;
  QString portText;
  if (!splitHostPort(remoteHost.trimmed(), host, portText) || host.isEmpty()) {
    return std::nullopt;
  }
  QUrl url;
  url.setScheme(schemeOf(protocol));
  url.setHost(host, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    return std::nullopt;
  }
  // "host:" passes like "host": no port is set, so the scheme's default applies.
  if (!portText.isEmpty()) {
    bool ok = false;
    const int port = portText.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
      return std::nullopt;
    }
    url.setPort(port);
  }
  url.setPath(loginDirectoryOf(protocol));
  return url;
}

} // namespace

bool isValidRemoteFileName(const QString& remoteFile) {
  // Names also go unencoded into FTP command lines, which a CR or LF would end early. Slashes
  // pass.
  return !remoteFile.isEmpty() && std::none_of(remoteFile.begin(), remoteFile.end(), [](QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
  });
}

std::optional<std::string> ftpDirectoryUrl(FtpProtocol protocol, const QString& remoteHost) {
  const auto url = directoryUrl(protocol, remoteHost);
  if (!url) {
    return std::nullopt;
  }
  return url->toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::string> ftpFileUrl(FtpProtocol protocol, const QString& remoteHost,
                                      const QString& remoteFile) {
  auto url = directoryUrl(protocol, remoteHost);
  if (!url || !isValidRemoteFileName(remoteFile)) {
    return std::nullopt;
  }
  // DecodedMode takes a "%" literally: "a%20b.jpg" becomes "a%2520b.jpg", so the server sees the
  // name as given.
  url->setPath(loginDirectoryOf(protocol) + remoteFile, QUrl::DecodedMode);
  return url->toString(QUrl::FullyEncoded).toStdString();
}

} // namespace vantelo
