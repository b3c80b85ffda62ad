/*
 * Chooses a writable directory by probing the given one and otherwise falling back to a per-user
 * path.
 */
#include "settings/program_directory.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace vantelo {
namespace {

QString UserDataDirectory() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG path counts as unset, as the XDG specification requires.
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.local/share");
  }
  return base + QStringLiteral("/Vantelo");
}

} // namespace

QString WritableProgramDirectory(const QString& programDirectory) {
  // Creating files in a directory needs search permission as well as write.
  if (!programDirectory.isEmpty() &&
      access(QFile::encodeName(programDirectory).constData(), W_OK | X_OK) == 0) {
    return programDirectory;
  }
  const QString fallback = UserDataDirectory();
  QDir().mkpath(fallback);
  return fallback;
}

} // namespace vantelo
