#pragma once

#include <QDateTime>
#include <QString>

namespace vantelo {

/// What became of one picture's copy in the archive.
struct ArchivedPicture {
  QString path;  ///< the archive file written; empty when it failed
  QString error; ///< why it failed, for the debug window; empty on success
};

/// Places the picture just written at `picturePath` into the archive under `archiveDirectory`,
/// as `YYYY-MM-DD/HHMMSS.jpg` of `takenAt` (`HHMMSS-motion.jpg` for a motion picture; with "-1",
/// "-2" ... for further pictures of the same second), creating the directories it needs. A hard
/// link when the archive shares the picture's file system, so nothing is written twice; otherwise a
/// copy written under a temporary name and renamed, so no reader sees half a picture. A day entry
/// that is not a real directory (a symbolic link, a file) is not written through. Nothing of a
/// failed copy is left behind.
ArchivedPicture ArchivePicture(const QString& picturePath, const QString& archiveDirectory,
                               const QDateTime& takenAt, bool motion = false);

} // namespace vantelo
