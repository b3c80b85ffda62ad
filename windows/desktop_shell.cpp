/*
 * Hands a URL to the desktop, which picks the application that opens it.
 */
#include "windows/desktop_shell.h"

#include <QDesktopServices>

namespace vantelo {

void DesktopShell::open(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

} // namespace vantelo
