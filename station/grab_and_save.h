#pragma once

#include <QString>

#include "station/motion_rules.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantelo {

struct Settings;
struct StationContext;

/// The picture's path: the TargetDirectoryOfImage setting without the blanks at its ends, whole
/// however long, as the writer, the archive and the upload all take it.
[[nodiscard]] QString PicturePath(const Settings& settings);

/// The capture format as the session reports it.
struct FrameFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;
  int32_t compression = 0; ///< 0 uncompressed RGB, or a four-character code
};

/// Grabs the current frame and converts it to 24 bits in PictureBuffer, straight from the
/// library's image buffer (a frame passed through becomes its JPEG file there instead); with
/// `write`, also writes it as a JPEG with its caption (to the camera's own file in switch-box
/// mode, moving the box on), marks it pending for upload and places it into the archive. A JPEG
/// that cannot be written is not marked pending and the status line names its path. Guards
/// itself against re-entry.
void GrabAndSave(StationContext& ctx, bool write, PictureKind kind = PictureKind::Interval);

/// A picture GrabAndWrite wrote: its file, and its copy in the archive (empty without one).
struct WrittenPicture {
  QString path;
  QString archived;
};

/// GrabAndSave's writing grab of a picture of `kind`: nothing when no picture was written (a grab
/// already running, no new frame, a format the station cannot write, a refused write).
[[nodiscard]] std::optional<WrittenPicture> GrabAndWrite(StationContext& ctx, PictureKind kind);

} // namespace vantelo
