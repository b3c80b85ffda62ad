/*
 * Looks a file up on disk at each call, keeping no result.
 */
#include "station/data_files.h"

#include <QDir>
#include <QFileInfo>

namespace vantelo {

QString DataFilePath(const QString& programDirectory, const QString& name) {
  QString beside = programDirectory + QLatin1Char('/') + name;
  if (QFileInfo::exists(beside)) {
    return beside;
  }
  // For /opt/bin, cleanPath folds the ".." into /opt/share/vantelo/.
  const QString installed =
      QDir::cleanPath(programDirectory + QStringLiteral("/../share/vantelo/") + name);
  return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace vantelo
