#include "tray/version_texts.h"

namespace vantelo {

StationVersion CurrentStationVersion() {
  return {VANTELO_VERSION_MAJOR, VANTELO_VERSION_MINOR, VANTELO_VERSION_PATCH};
}

QString AboutFormVersionText(StationVersion version) {
  return QStringLiteral("Version %1.%2")
      .arg(version.major)
      .arg(version.minor, 2, 10, QLatin1Char('0'));
}

QString frmAboutVersionText(StationVersion version) {
  return QStringLiteral("Version %1.%2%3")
      .arg(version.major)
      .arg(version.minor)
      .arg(version.revision);
}

} // namespace vantelo
