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

/// `AboutForm`'s version text: the minor number as two digits (2.2 gives "Version 2.02").
QString AboutFormVersionText(StationVersion version);

/// `frmAbout`'s version text: minor and revision run together (2.2.4 gives "Version 2.24").
QString frmAboutVersionText(StationVersion version);

} // namespace vantelo
