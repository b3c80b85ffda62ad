/*
 * Turns the three version macros into a struct, and that struct into one translatable line whose
 * numbered placeholders a translation may reorder.
 */
#include "tray/version_texts.h"

#include <QCoreApplication>

namespace vantelo {

StationVersion CurrentStationVersion() {
  return {VANTELO_VERSION_MAJOR, VANTELO_VERSION_MINOR, VANTELO_VERSION_PATCH};
}

QString VersionText(StationVersion version) {
  return QCoreApplication::translate("vantelo::VersionText", "Version %1.%2.%3")
      .arg(version.major)
      .arg(version.minor)
      .arg(version.revision);
}

} // namespace vantelo
