/*
 * Works out the user's data directory from the environment and creates it on first use.
 */
#include "settings/user_data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vantelo {

QString UserDataDirectory() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.local/share");
  }
  const QString directory = base + QStringLiteral("/Vantelo");
  // mkpath makes the parents, because mkdir adds one level only; a failure still returns the path.
  if (!QFileInfo::exists(directory) && QDir().mkpath(base)) {
    ::mkdir(QFile::encodeName(directory).constData(), S_IRWXU);
  }
  return directory;
}

} // namespace vantelo
