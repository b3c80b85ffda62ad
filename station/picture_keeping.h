#pragma once

#include "picture/retention_schedule.h"
#include "station/timelapse_films.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace vantelo {

struct StationContext;

/// What the station keeps between pictures for the archive: the retention passes and the daily
/// films running in the background, and whether the debug window has been told of a failure that
/// still goes on.
struct PictureKeeping {
  RetentionSchedule retention;
  DailyFilms films;
  bool copyFailureShown = false;
  bool retentionFailureShown = false;
};

/// Draws the Caption setting, its time fields filled in from `takenAt`, into the width x height
/// 24-bit picture in PictureBuffer; nothing while the caption is empty.
void CaptionWrittenPicture(StationContext& ctx, int32_t width, int32_t height,
                           const QDateTime& takenAt);

/// Places the picture just written at `path` into the dated archive when ArchiveDirectory names
/// one, named as a motion picture with `motion`. A copy that fails is told once in the debug
/// window until a copy succeeds again; the picture and the cycle go on as without an archive.
/// @return the archive's copy; empty without an archive or when the copy failed.
[[nodiscard]] QString ArchiveWrittenPicture(StationContext& ctx, const QString& path,
                                            const QDateTime& takenAt, bool motion = false);

/// Starts a retention pass of the archive when one is due, and tells the debug window, once
/// while it goes on, of pictures a finished pass could not remove.
void KeepArchiveWithinLimits(StationContext& ctx);

} // namespace vantelo
