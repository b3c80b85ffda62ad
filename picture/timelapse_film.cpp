/*
 * Turns a list of pictures into one film file and reports failures as text in the result. For a
 * day of the archive, the pictures are first gathered and sorted, then handed to the general
 * routine. That one checks the options, takes the film's size from the first readable picture and
 * passes the pictures one by one through the writer's frame. The writer must finish and close the
 * file before the temporary film is committed, and a return before that commit leaves the removal
 * to the temporary film's destructor.
 */
#include "picture/timelapse_film.h"

#include "picture/archive_layout.h"
#include "picture/timelapse_film_name.h"
#include "picture/timelapse_h264_writer.h"
#include "picture/timelapse_picture_frames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vantelo {

namespace {

constexpr int kSmallestSide = 16;

// Rounds down to an even number by clearing the lowest bit, so 1079 becomes 1078; 15 becomes 14
// and is then raised to 16.
int EvenSide(int side) {
  return std::max(kSmallestSide, side & ~1);
}

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

/// The hidden name a film is written under until it is complete; removed unless it became the
/// film. The process id keeps two makers of the same day (the station and a command line) apart.
class TemporaryFilm {
public:
  // For /a/2026-12-10.mp4 and process 4242 the path is /a/.2026-12-10.mp4.4242.part. Staying in
  // the film's directory keeps the later rename within one file system, which rename() requires.
  explicit TemporaryFilm(const QString& filmPath)
      : filmPath_(filmPath),
        path_(QFileInfo(filmPath).path() + QStringLiteral("/.") + QFileInfo(filmPath).fileName() +
              QStringLiteral(".%1.part").arg(::getpid())) {}
  ~TemporaryFilm() {
    if (!committed_) {
      QFile::remove(path_);
    }
  }
  TemporaryFilm(const TemporaryFilm&) = delete;
  TemporaryFilm& operator=(const TemporaryFilm&) = delete;

  const QString& path() const { return path_; }

  /// Puts the complete film under its name, replacing one that was there, once its bytes are on
  /// the disk: a power cut never leaves an empty film behind the new name.
  [[nodiscard]] QString commit() {
    const QByteArray from = QFile::encodeName(path_);
    // The writer has closed its own descriptor by now; fsync() works on the file, so a fresh
    // read-only one serves.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Saved at once, because close() may overwrite errno.
    const int syncError = errno;
    if (fd >= 0) {
      ::close(fd);
    }
    if (!synced) {
      return QStringLiteral("cannot write the film: %1").arg(SystemError(syncError));
    }
    if (std::rename(from.constData(), QFile::encodeName(filmPath_).constData()) != 0) {
      return QStringLiteral("cannot put the film in place as %1: %2")
          .arg(filmPath_, SystemError(errno));
    }
    // The hidden name no longer exists after the rename, so the destructor has nothing to remove.
    committed_ = true;
    return {};
  }

private:
  QString filmPath_;
  QString path_;
  bool committed_ = false;
};

// Runs before a file is touched, so a bad option cannot disturb an existing film.
QString OptionsError(const FilmOptions& options) {
  if (options.fps < 1 || options.fps > kMaxFilmFps) {
    return QStringLiteral("the frame rate must be 1 to %1, not %2")
        .arg(kMaxFilmFps)
        .arg(options.fps);
  }
  if (options.quality < 0 || options.quality > kMaxFilmQuality) {
    return QStringLiteral("the quality must be 0 to %1, not %2")
        .arg(kMaxFilmQuality)
        .arg(options.quality);
  }
  return {};
}

} // namespace

// Pictures of 4000 x 3000 give 1440 x 1080. The sides are made even last, because scaling can
// produce odd ones. A size asked for is used with its own shape, not the pictures'.
QSize FilmSize(QSize pictureSize, QSize asked) {
  QSize size = asked.isEmpty() ? pictureSize : asked;
  if (size.width() > kLargestFilm.width() || size.height() > kLargestFilm.height()) {
    size = size.scaled(kLargestFilm, Qt::KeepAspectRatio);
  }
  return {EvenSide(size.width()), EvenSide(size.height())};
}

std::optional<QSize> ParseFilmSize(const QString& text) {
  if (text.trimmed().isEmpty()) {
    return QSize();
  }
  // At most five digits a side, so toInt() cannot overflow.
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
  // "0x720" matches the pattern but is refused here: passed on as an empty size, it would mean the
  // pictures' own.
  return size.isEmpty() ? std::nullopt : std::optional(size);
}

FilmResult MakeFilm(const QStringList& pictures, const QString& filmPath,
                    const FilmOptions& options, const FilmProgress& progress) {
  FilmResult result;
  if (result.error = OptionsError(options); !result.error.isEmpty()) {
    return result;
  }
  PictureFrames frames;
  std::optional<QSize> firstSize;
  for (const QString& picture : pictures) {
    // Unreadable pictures at the start are passed over, so one corrupt file does not prevent the
    // film.
    if ((firstSize = frames.sizeOf(picture))) {
      break;
    }
  }
  if (!firstSize) {
    result.error = pictures.isEmpty()
                       ? QStringLiteral("no pictures")
                       : QStringLiteral("none of the %1 pictures can be read").arg(pictures.size());
    return result;
  }
  result.size = FilmSize(*firstSize, options.size);
  result.fps = options.fps;

  // Declared before the writer and so destroyed after it: on an early return the writer closes the
  // file first, then the file is removed.
  TemporaryFilm temporary(filmPath);
  H264Writer writer;
  if (result.error = writer.open(temporary.path(), result.size, options.fps, options.quality);
      !result.error.isEmpty()) {
    return result;
  }
  const auto total = static_cast<int>(pictures.size());
  for (int done = 0; done < total; ++done) {
    // `done` counts the skipped pictures too, so it can run ahead of result.frames.
    if (progress && !progress(done, total)) {
      result.error = QStringLiteral("stopped");
      return result;
    }
    AVFrame* frame = writer.nextFrame();
    if (frame == nullptr) {
      result.error = QStringLiteral("out of memory");
      return result;
    }
    const QString& picture = pictures[done];
    // A skipped picture never reaches writeFrame(), which hands out the timestamps, so it leaves
    // no gap in the film; the next picture reuses the frame.
    if (const QString why = frames.read(picture, *frame); !why.isEmpty()) {
      result.skipped << QFileInfo(picture).fileName() + QStringLiteral(": ") + why;
      continue;
    }
    if (result.error = writer.writeFrame(); !result.error.isEmpty()) {
      return result;
    }
    ++result.frames;
  }
  // Possible even though a size was found above, since a picture can give its size and still fail
  // to decode.
  if (result.frames == 0) {
    result.error = QStringLiteral("none of the %1 pictures can be read").arg(total);
    return result;
  }
  if (result.error = writer.finish(); !result.error.isEmpty()) {
    return result;
  }
  if (result.error = temporary.commit(); !result.error.isEmpty()) {
    return result;
  }
  // Set only after the commit, so a path in the result means that the film is in place.
  result.filmPath = filmPath;
  result.bytes = QFileInfo(filmPath).size();
  return result;
}

QString FilmSummary(const FilmResult& film) {
  constexpr double kBytesPerMB = 1e6;
  return QStringLiteral("%1: %2 frames of %3 x %4, %5 s at %6 fps, %7 pictures skipped, %8 MB")
      .arg(film.filmPath)
      .arg(film.frames)
      .arg(film.size.width())
      .arg(film.size.height())
      .arg(static_cast<double>(film.frames) / film.fps, 0, 'f', 1)
      .arg(film.fps)
      .arg(film.skipped.size())
      .arg(static_cast<double>(film.bytes) / kBytesPerMB, 0, 'f', 1);
}

// A day without a directory gives an empty list, which MakeFilm reports as "no pictures". Symbolic
// links are left out.
QStringList DayPictures(const QString& archiveDirectory, QDate day) {
  struct Picture {
    PictureOrder order;
    QString path;
  };
  std::vector<Picture> found;
  const QDir directory(archiveDirectory + QLatin1Char('/') + ArchiveDayName(day));
  for (const QFileInfo& entry : directory.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
    // Motion pictures come in bursts between the captures: in the film they would hold the day
    // up wherever something moved.
    if (const auto order = ArchivePictureOrderOf(entry.fileName()); order && !order->motion) {
      found.push_back({*order, entry.filePath()});
    }
  }
  // Sorts by the order parsed from the name, not by the directory's listing.
  std::sort(found.begin(), found.end(),
            [](const Picture& a, const Picture& b) { return a.order < b.order; });
  QStringList paths;
  paths.reserve(static_cast<qsizetype>(found.size()));
  for (const Picture& picture : found) {
    paths << picture.path;
  }
  return paths;
}

FilmResult MakeDayFilm(const QString& archiveDirectory, QDate day, const FilmOptions& options,
                       const FilmProgress& progress) {
  return MakeFilm(DayPictures(archiveDirectory, day),
                  archiveDirectory + QLatin1Char('/') + TimelapseFilmName(day), options, progress);
}

} // namespace vantelo
