/*
 * Guards against a second running station with a lock file at a fixed path, tried once without
 * waiting.
 */
#include "station/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace vantelo {

SingleInstance::SingleInstance() : lock_(lockFilePath()) {
  // Zero stops age alone from making a lock stale, so a long-running station keeps its claim.
  lock_.setStaleLockTime(0);
}

QString SingleInstance::lockFilePath() {
  QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (directory.isEmpty()) {
    directory = QDir::tempPath();
  }
  return directory + QStringLiteral("/vantelo.lock");
}

bool SingleInstance::acquire() {
  return lock_.tryLock(0);
}

} // namespace vantelo
