#pragma once

#include "interfaces/ftp_control.h"

#include <QString>

#include <optional>
#include <string>

namespace vantelo {

/// The URL of the login directory on `remoteHost` ("host", "host:port", "[v6]" or "[v6]:port")
/// for `protocol`, or nothing when the text is not a host the FTP control may connect to. For
/// SFTP the login directory is the home directory ("/~/"). Credentials never go into the URL,
/// so it may appear in error texts.
std::optional<std::string> ftpDirectoryUrl(FtpProtocol protocol, const QString& remoteHost);

/// The URL of `remoteFile` relative to the login directory, percent-encoded, or nothing when the
/// host is not valid or the name is empty or holds control characters (which would end the FTP
/// command line early and let the rest pass as a command of its own).
std::optional<std::string> ftpFileUrl(FtpProtocol protocol, const QString& remoteHost,
                                      const QString& remoteFile);

/// True when `remoteFile` can travel as the argument of one FTP command.
bool isValidRemoteFileName(const QString& remoteFile);

} // namespace vantelo
