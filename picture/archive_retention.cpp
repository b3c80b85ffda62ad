#include "picture/archive_retention.h"

#include "picture/archive_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include <vector>

namespace vantelo {

namespace {

struct Picture {
  QDate day;
  PictureOrder order;
  QString path;
  int64_t bytes = 0;
};

/// Real entries only: a symbolic link is never listed, so nothing is reached through one.
QFileInfoList RealEntries(const QString& directory, QDir::Filters kind) {
  return QDir(directory).entryInfoList(
      kind | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

std::vector<Picture> ArchivePictures(const QString& archiveDirectory) {
  std::vector<Picture> pictures;
  for (const QFileInfo& dayEntry : RealEntries(archiveDirectory, QDir::Dirs)) {
    const auto day = ArchiveDayOf(dayEntry.fileName());
    if (!day) {
      continue;
    }
    for (const QFileInfo& entry : RealEntries(dayEntry.filePath(), QDir::Files)) {
      if (const auto order = ArchivePictureOrderOf(entry.fileName())) {
        pictures.push_back({*day, *order, entry.filePath(), entry.size()});
      }
    }
  }
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
    return a.day != b.day ? a.day < b.day : a.order < b.order;
  });
  return pictures;
}

} // namespace

RetentionResult PruneArchive(const QString& archiveDirectory, const RetentionLimits& limits,
                             QDate today) {
  RetentionResult result;
  std::vector<Picture> pictures = ArchivePictures(archiveDirectory);
  for (const Picture& picture : pictures) {
    result.keptBytes += picture.bytes;
  }
  const QDate oldestKept = limits.keepDays > 0 ? today.addDays(1 - limits.keepDays) : QDate();
  std::set<QString> emptiedDays;
  for (const Picture& picture : pictures) {
    const bool tooOld = oldestKept.isValid() && picture.day < oldestKept;
    const bool tooBig = limits.maxBytes > 0 && result.keptBytes > limits.maxBytes;
    if (!tooOld && !tooBig) {
      break;
    }
    QFile file(picture.path);
    if (!file.remove()) {
      result.failures
          << QStringLiteral("cannot remove %1: %2").arg(picture.path, file.errorString());
      continue;
    }
    ++result.removedPictures;
    result.keptBytes -= picture.bytes;
    if (picture.day != today) {
      emptiedDays.insert(QFileInfo(picture.path).path());
    }
  }
  for (const QString& day : emptiedDays) {
    QDir().rmdir(day); // fails, as it should, while foreign files remain in it
  }
  return result;
}

} // namespace vantelo
