/*
 * Maps a settings file to one lock path and tries that lock without waiting.
 */
#include "windows/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantelo {

// Zero turns off expiry by age; with Qt's default of 30 seconds, a long-running station's lock
// would count as stale.
SingleInstance::SingleInstance(const QString& settingsFile) : lock_(lockFilePath(settingsFile)) {
  lock_.setStaleLockTime(0);
}

QString SingleInstance::lockFilePath(const QString& settingsFile) {
  QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (directory.isEmpty()) {
    directory = QDir::tempPath();
  }
  // The same file reached by another name (a link, "..") is the same station.
  const QFileInfo file(settingsFile);
  const QString canonical = file.canonicalFilePath();
  // The canonical path is empty while the settings file does not exist, so the absolute path
  // stands in.
  const QString identity = canonical.isEmpty() ? file.absoluteFilePath() : canonical;
  const QByteArray digest =
      QCryptographicHash::hash(QFile::encodeName(identity), QCryptographicHash::Sha256).toHex();
  return directory + QStringLiteral("/vantelo-%1.lock").arg(QString::fromLatin1(digest.left(16)));
}

bool SingleInstance::acquire() {
  return lock_.tryLock(0);
}

} // namespace vantelo
