#include "picture/archive_retention.h"

#include "picture/archive_layout.h"
#include "picture/timelapse_film_name.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vantelo {

namespace {

/// Failures named in a result; the rest are counted. A pass over an archive on a disk that
/// turned read-only would otherwise hold a line for every picture of it.
constexpr int kMostFailuresNamed = 10;

/// One archive picture of a day, as small as it can be kept: its name follows from its order.
struct DayPicture {
  PictureOrder order;
  int64_t bytes = 0;
};

struct DirectoryCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

/// Calls `visit(name, status)` for every entry of `directory` but "." and "..", with the
/// entry's own attributes: a symbolic link is seen as a link, so nothing is reached through it.
/// The directory is read as a stream, whatever its size.
template <typename Visit> void ForEachEntry(const QString& directory, Visit visit) {
  const std::unique_ptr<DIR, DirectoryCloser> dir(
      ::opendir(QFile::encodeName(directory).constData()));
  if (!dir) {
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    struct stat status {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      visit(QFile::decodeName(entry->d_name), status);
    }
  }
}

/// A day of the archive: a real directory of its pictures, its time-lapse film beside it, or
/// both.
struct ArchiveDay {
  QDate day;
  bool hasDirectory = false;
  std::optional<int64_t> filmBytes;
};

/// The days of the archive, oldest first.
std::vector<ArchiveDay> ArchiveDays(const QString& archiveDirectory) {
  std::map<QDate, ArchiveDay> days;
  ForEachEntry(archiveDirectory, [&](const QString& name, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
      if (const auto day = ArchiveDayOf(name)) {
        days[*day].hasDirectory = true;
      }
    } else if (S_ISREG(status.st_mode)) {
      if (const auto day = TimelapseFilmDayOf(name)) {
        days[*day].filmBytes = static_cast<int64_t>(status.st_size);
      }
    }
  });
  std::vector<ArchiveDay> oldestFirst;
  oldestFirst.reserve(days.size());
  for (auto& [date, day] : days) {
    day.day = date;
    oldestFirst.push_back(day);
  }
  return oldestFirst;
}

/// Calls `visit(order, bytes)` for every picture of the day with the archive's own names.
template <typename Visit> void ForEachPicture(const QString& dayDirectory, Visit visit) {
  ForEachEntry(dayDirectory, [&](const QString& name, const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
      if (const auto order = ArchivePictureOrderOf(name)) {
        visit(*order, static_cast<int64_t>(status.st_size));
      }
    }
  });
}

/// The day's pictures, oldest first.
std::vector<DayPicture> PicturesOf(const QString& dayDirectory) {
  std::vector<DayPicture> pictures;
  ForEachPicture(dayDirectory, [&](PictureOrder order, int64_t bytes) {
    pictures.push_back({order, bytes});
  });
  std::sort(pictures.begin(), pictures.end(),
            [](const DayPicture& a, const DayPicture& b) { return a.order < b.order; });
  return pictures;
}

/// Removes one picture or film of `bytes` and counts it in `result`; false when it stays.
bool RemoveCounted(const QString& path, int64_t bytes, RetentionResult& result) {
  QFile file(path);
  if (!file.remove()) {
    if (result.failures.size() < kMostFailuresNamed) {
      result.failures << QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
    }
    ++result.failedPictures;
    return false;
  }
  ++result.removedPictures;
  result.keptBytes -= bytes;
  return true;
}

QString PicturePath(const QString& dayDirectory, PictureOrder order) {
  return dayDirectory + QLatin1Char('/') +
         ArchivePictureName(QTime::fromMSecsSinceStartOfDay(order.secondOfDay * 1000), order.number,
                            order.motion);
}

} // namespace

RetentionResult PruneArchive(const QString& archiveDirectory, const RetentionLimits& limits,
                             QDate today) {
  // Walked a day at a time, twice: once for the bytes of each day, once to remove the oldest;
  // only one day's pictures are ever held, whatever the size of the archive.
  // A day's film counts like a picture and goes with its day, after the day's last picture.
  RetentionResult result;
  const std::vector<ArchiveDay> days = ArchiveDays(archiveDirectory);
  const auto dayDirectory = [&](QDate day) {
    return archiveDirectory + QLatin1Char('/') + ArchiveDayName(day);
  };
  for (const ArchiveDay& day : days) {
    if (day.hasDirectory) {
      ForEachPicture(dayDirectory(day.day),
                     [&](PictureOrder, int64_t bytes) { result.keptBytes += bytes; });
    }
    result.keptBytes += day.filmBytes.value_or(0);
  }
  const QDate oldestKept = limits.keepDays > 0 ? today.addDays(1 - limits.keepDays) : QDate();
  const auto tooBig = [&] { return limits.maxBytes > 0 && result.keptBytes > limits.maxBytes; };
  for (const ArchiveDay& day : days) {
    const bool tooOld = oldestKept.isValid() && day.day < oldestKept;
    if (!tooOld && !tooBig()) {
      break;
    }
    const QString directory = dayDirectory(day.day);
    bool removedAny = false;
    // A day that has only its film is not entered: its name may be anything, a link included.
    for (const DayPicture& picture :
         day.hasDirectory ? PicturesOf(directory) : std::vector<DayPicture>()) {
      if (!tooOld && !tooBig()) {
        break;
      }
      removedAny =
          RemoveCounted(PicturePath(directory, picture.order), picture.bytes, result) || removedAny;
    }
    if (day.filmBytes && (tooOld || tooBig())) {
      RemoveCounted(archiveDirectory + QLatin1Char('/') + TimelapseFilmName(day.day),
                    *day.filmBytes, result);
    }
    if (removedAny && day.day != today) {
      QDir().rmdir(directory); // fails, as it should, while foreign files remain in it
    }
  }
  return result;
}

} // namespace vantelo
