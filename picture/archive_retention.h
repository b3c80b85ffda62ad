#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantelo {

/// The archive's two limits; 0 leaves that limit out.
struct RetentionLimits {
  int32_t keepDays = 0; ///< days kept, today included
  int64_t maxBytes = 0; ///< bytes of archive pictures and films kept at most
};

/// What one pass did.
struct RetentionResult {
  int removedPictures = 0;
  int64_t keptBytes = 0;  ///< bytes of archive pictures and films left
  int failedPictures = 0; ///< pictures that could not be removed
  QStringList failures;   ///< a line for each of the first ten of them
};

/// Brings the archive under `archiveDirectory` within `limits`: first every picture of a day
/// older than the kept days goes, then the oldest pictures until the rest fit the size. A day's
/// time-lapse film counts like a picture and goes with its day, after the day's last picture.
/// Only day directories, pictures and films with the archive's own names are touched; other files
/// and directories stay, symbolic links are neither followed nor removed, and a day directory is
/// removed only once it is empty (never today's, which the grab may be writing into). A picture
/// or film that cannot be removed is counted (and the first few named) in the result and the pass
/// goes on. The pass holds one day's pictures at a time, so its memory does not grow with the
/// archive.
RetentionResult PruneArchive(const QString& archiveDirectory, const RetentionLimits& limits,
                             QDate today);

} // namespace vantelo
