#include "station/help.h"

#include "interfaces/shell.h"
#include "station/data_files.h"
#include "station/station_context.h"

#include <QFileInfo>
#include <QUrl>

namespace vantelo {

QString MakerHelpPage() {
  return QStringLiteral(VANTELO_WEB_HELP_URL);
}

QString HelpFilePath(const StationContext& ctx) {
  return DataFilePath(ctx.programDirectory, QStringLiteral("vantelo_help.html"));
}

void OpenDocument(Shell& shell, const QString& text) {
  if (text.isEmpty()) {
    return;
  }
  // A file is opened as a file even when its name looks like an address.
  const QUrl url = QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl(text);
  shell.open(url);
}

} // namespace vantelo
