#include "picture/archive_copy.h"

#include "picture/archive_layout.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// More pictures in one second than this means something else is filling the directory.
constexpr int kMaxPicturesPerSecond = 1000;

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

bool Exists(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 || errno != ENOENT;
}

/// Errors of link(2) that say this file system or this pair of places cannot share the file.
bool LinkNotPossible(int error) {
  return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == ENOSYS;
}

ArchivedPicture Failed(const QString& what) {
  return {QString(), what};
}

/// The day's directory, made when missing; an error when the name is taken by something that is
/// not a directory of its own.
QString DayDirectory(const QString& archiveDirectory, QDate day, QString& error) {
  if (!QDir().mkpath(archiveDirectory)) {
    error = QStringLiteral("cannot create the archive directory %1").arg(archiveDirectory);
    return {};
  }
  const QString path = archiveDirectory + QLatin1Char('/') + ArchiveDayName(day);
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
    error = QStringLiteral("cannot create %1: %2").arg(path, SystemError(errno));
    return {};
  }
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = QStringLiteral("%1 is not a directory of the archive").arg(path);
    return {};
  }
  return path;
}

ArchivedPicture CopyAtomically(const QString& picturePath, const QString& target) {
  QFile source(picturePath);
  if (!source.open(QIODevice::ReadOnly)) {
    return Failed(QStringLiteral("cannot read %1: %2").arg(picturePath, source.errorString()));
  }
  const QByteArray bytes = source.readAll();
  QSaveFile copy(target);
  // commit() does not report a failed flush of the last buffered bytes (a full disk) and would
  // put an empty picture in place: flush first and look.
  if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush() ||
      !copy.commit()) {
    return Failed(QStringLiteral("cannot write %1: %2").arg(target, copy.errorString()));
  }
  return {target, QString()};
}

} // namespace

ArchivedPicture ArchivePicture(const QString& picturePath, const QString& archiveDirectory,
                               const QDateTime& takenAt, bool motion) {
  QString error;
  const QString day = DayDirectory(archiveDirectory, takenAt.date(), error);
  if (day.isEmpty()) {
    return Failed(error);
  }
  const QByteArray source = QFile::encodeName(picturePath);
  for (int number = 0; number < kMaxPicturesPerSecond; ++number) {
    const QString target =
        day + QLatin1Char('/') + ArchivePictureName(takenAt.time(), number, motion);
    const QByteArray native = QFile::encodeName(target);
    if (::link(source.constData(), native.constData()) == 0) {
      return {target, QString()};
    }
    const int linkError = errno;
    if (linkError == EEXIST) {
      continue;
    }
    if (!LinkNotPossible(linkError)) {
      return Failed(QStringLiteral("cannot link %1: %2").arg(target, SystemError(linkError)));
    }
    if (Exists(native)) {
      continue;
    }
    return CopyAtomically(picturePath, target);
  }
  return Failed(QStringLiteral("too many pictures in one second in %1").arg(day));
}

} // namespace vantelo
