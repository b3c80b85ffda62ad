#pragma once

#include "station/station_view.h"

#include <QPixmap>

namespace vantelo {

/// The pictures of the main window's picture buttons, drawn by our own code.
QPixmap VideoButtonPicture(VideoFace face);
QPixmap SnapshotButtonPicture(SnapshotFace face);

} // namespace vantelo
