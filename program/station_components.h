#pragma once

#include "interfaces/dialup_control.h"
#include "interfaces/ftp_control.h"
#include "interfaces/message_box.h"
#include "interfaces/serial_line.h"
#include "interfaces/shell.h"
#include "interfaces/sound_control.h"
#include "settings/settings_store.h"
#include "station/station.h"
#include "windows/main_window.h"

#include <memory>

namespace vantelo {

class StationLog;

/// The real parts of a station and of its main window.
struct StationComponents {
  StationParts station;
  WindowParts window;
};

/// The real platform components of a station: the given settings store and dial-up control,
/// libcurl's FTP, Qt's sound, serial line, shell and message boxes (written to `log` where there
/// is no display), the options dialog, and the program's own directory for the shutter sound and
/// the help page. The program and the window renderer both wire their station through this. The
/// header brings every component's interface, since whoever holds the components also destroys
/// them.
StationComponents RealStationComponents(std::unique_ptr<SettingsStore> store,
                                        std::unique_ptr<DialUpControl> dialup, StationLog& log);

} // namespace vantelo
