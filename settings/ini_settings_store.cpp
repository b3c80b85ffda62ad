#include "settings/ini_settings_store.h"

#include "settings/ini_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vantelo {
namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

/// The file's text; empty when it does not exist yet, nothing when it exists but cannot be read.
std::optional<QByteArray> readStoreFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return QByteArray();
  }
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  return file.readAll();
}

bool makePrivateDirectory(const QString& path) {
  QDir dir(path);
  if (dir.exists()) {
    return true;
  }
  if (!makePrivateDirectory(QFileInfo(dir.absolutePath()).path())) {
    return false;
  }
  return dir.mkpath(QStringLiteral(".")) && QFile::setPermissions(path, kPrivateDirectory);
}

bool holdsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

QString IniSettingsStore::filePathFor(const QString& application) {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
  return base + QLatin1Char('/') + application + QStringLiteral(".ini");
}

IniSettingsStore::IniSettingsStore(QString filePath) : filePath_(std::move(filePath)) {}

QString IniSettingsStore::read(const QString& section, const QString& key,
                               const QString& defaultText) const {
  const auto text = readStoreFile(filePath_);
  if (!text) {
    return defaultText;
  }
  return IniDocument::parse(*text).value(section, key).value_or(defaultText);
}

bool IniSettingsStore::fail(QString reason) {
  lastError_ = std::move(reason);
  return false;
}

bool IniSettingsStore::writeAll(const QList<SettingsWrite>& writes) {
  for (const SettingsWrite& write : writes) {
    if (holdsLineBreak(write.section) || holdsLineBreak(write.key) || holdsLineBreak(write.text)) {
      return fail(QStringLiteral("%1 in [%2] holds a line break").arg(write.key, write.section));
    }
  }
  const QString path = QDir::toNativeSeparators(filePath_);
  const auto current = readStoreFile(filePath_);
  if (!current) {
    return fail(QStringLiteral("%1 cannot be read").arg(path));
  }
  // Root may write any file, so the owner's write bit is asked, not access(2): a store made
  // read-only stays as it is for everyone.
  struct stat info {};
  if (stat(QFile::encodeName(filePath_).constData(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
    return fail(QStringLiteral("%1 is read-only").arg(path));
  }
  if (!makePrivateDirectory(QFileInfo(filePath_).path())) {
    return fail(QStringLiteral("the folder of %1 cannot be made").arg(path));
  }
  IniDocument document = IniDocument::parse(*current);
  for (const SettingsWrite& write : writes) {
    document.setValue(write.section, write.key, write.text);
  }

  QSaveFile file(filePath_);
  // The temporary file is made private before the first byte of a password reaches it.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kPrivateFile)) {
    return fail(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
  }
  // QSaveFile::commit() neither notices a failed flush of its buffer (a full disk would go
  // unseen and a truncated store be renamed into place) nor syncs the data before the rename
  // (a crash could leave an empty store), so both happen here.
  const QByteArray bytes = document.toText();
  if (file.write(bytes) != bytes.size() || !file.flush() || fsync(file.handle()) != 0) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return fail(QStringLiteral("%1 cannot be written: %2").arg(path, reason));
  }
  if (!file.commit()) {
    return fail(QStringLiteral("%1 cannot be replaced: %2").arg(path, file.errorString()));
  }
  return true;
}

} // namespace vantelo
