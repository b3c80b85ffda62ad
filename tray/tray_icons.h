#pragma once

#include <QIcon>

#include <cstdint>

namespace vantelo {

/// The pictures of `imgTrayIcon`, drawn by our own code: 0 while capturing, 1 while paused.
QIcon TrayStateIcon(int16_t state);

/// The station's own icon (the about box picture and the window icon).
QIcon StationIcon();

} // namespace vantelo
