#pragma once

#include <QString>

namespace vantelo {

/// The station's own version (the executable's): 2.2.4 in this build.
struct StationVersion {
  int major;
  int minor;
  int revision;
};

StationVersion CurrentStationVersion();

/// The version text of both about boxes and the splash, as `--version` gives the number
/// ("Version 2.2.4"): one version wherever it is shown.
QString VersionText(StationVersion version);

} // namespace vantelo
