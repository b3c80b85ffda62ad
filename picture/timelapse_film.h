#pragma once

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantelo {

/// The largest film: a film of larger pictures, or asked for larger, is fitted into it.
inline constexpr QSize kLargestFilm{1920, 1080};
/// The frame rates and x264 constant rate factors a film is made with.
inline constexpr int kMaxFilmFps = 120;
inline constexpr int kMaxFilmQuality = 51;

/// How a film is made from pictures.
struct FilmOptions {
  int fps = 25;     ///< frames (pictures) a second, 1..kMaxFilmFps
  int quality = 23; ///< x264's constant rate factor, 0..kMaxFilmQuality: lower is better, larger
  QSize size;       ///< the film's size; empty: the first picture's. Fitted into kLargestFilm
};

/// What making one film did.
struct FilmResult {
  QString filmPath;    ///< the film written; empty when none was
  QString error;       ///< why no film was written; empty on success
  int frames = 0;      ///< pictures that became frames
  QStringList skipped; ///< one line per picture left out: missing or corrupt
  QSize size;          ///< the film's size
  int fps = 0;         ///< its frames a second
  int64_t bytes = 0;   ///< the film's size in bytes
};

/// One line on a film that was made: where it is, its frames, size and length, the pictures left
/// out and its bytes.
QString FilmSummary(const FilmResult& film);

/// Asked before each picture with the pictures done so far and their number; false stops the
/// film (and nothing of it is left).
using FilmProgress = std::function<bool(int done, int total)>;

/// The film's size for pictures of `pictureSize` and the size asked for (empty: the pictures'):
/// fitted into 1920 x 1080 keeping its shape, with even sides, as H.264 in 4:2:0 needs.
QSize FilmSize(QSize pictureSize, QSize asked);
/// "WIDTHxHEIGHT" as a size, blanks around it allowed; an empty text is an empty size (the
/// pictures' own). Nothing for any other text.
std::optional<QSize> ParseFilmSize(const QString& text);

/// Makes the film `filmPath` of `pictures` in their order: each picture is one frame, a picture
/// of another size than the first is scaled to the film's size, and one that is missing or
/// cannot be decoded is left out and named in the result. The film is written under a hidden
/// temporary name beside `filmPath` and renamed over it once complete, so that nobody ever sees
/// half a film under its name; a failure (a full disk) or a stop leaves no trace of it, and a
/// film that was there before stays as it was.
FilmResult MakeFilm(const QStringList& pictures, const QString& filmPath,
                    const FilmOptions& options, const FilmProgress& progress = {});

/// The captured pictures of `day` in the archive under `archiveDirectory`, in the order they were
/// taken; the motion pictures between them are left out.
QStringList DayPictures(const QString& archiveDirectory, QDate day);
/// Makes the film of `day` in the archive, beside its directory (see TimelapseFilmName).
FilmResult MakeDayFilm(const QString& archiveDirectory, QDate day, const FilmOptions& options,
                       const FilmProgress& progress = {});

} // namespace vantelo
