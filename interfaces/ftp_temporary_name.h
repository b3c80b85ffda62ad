#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QSysInfo>

namespace vantelo {

/// The name an atomic upload of `localFile` to `remoteFile` is written under first: a dot-name in
/// the same remote directory, which directory listings hide, carrying a tag of this machine and
/// local file so that two stations publishing to one server never share it. Inline: the FTP
/// control and the station's transfer step (which deletes what an interrupted upload left) both
/// need it, and neither library links the other.
inline QString temporaryRemoteFileName(const QString& remoteFile, const QString& localFile) {
  QCryptographicHash tag(QCryptographicHash::Sha256);
  tag.addData(QSysInfo::machineUniqueId());
  tag.addData(localFile.toUtf8());
  const qsizetype slash = remoteFile.lastIndexOf(QLatin1Char('/'));
  return remoteFile.left(slash + 1) + QLatin1Char('.') + remoteFile.mid(slash + 1) +
         QLatin1Char('.') + QString::fromLatin1(tag.result().toHex().left(8)) +
         QStringLiteral(".part");
}

} // namespace vantelo
