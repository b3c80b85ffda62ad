#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace vantelo {

/// Where a window of the given geometry goes on a screen of the given size: fitted to the screen
/// when larger, centred, and pulled back when it would still run past the right or bottom edge.
QRect CenteredGeometry(const QRect& window, const QSize& screen);

/// Keeps a window on its screen and centres it; windows minimised or maximised are left alone.
/// A window that was never sized first takes the size its layout needs.
void CenterForm(QWidget& window);

} // namespace vantelo
