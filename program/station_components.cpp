/*
 * Assembles the parts of one station and its window in a single value, taking over the caller's
 * store and dial-up control, and returns it for the caller to complete and move on.
 */
#include "program/station_components.h"

#include "options/options_dialog.h"
#include "transport/ftp_curl_control.h"
#include "transport/s3_publisher.h"
#include "windows/desktop_shell.h"
#include "windows/qt_message_box.h"
#include "windows/qt_serial_line.h"
#include "windows/qt_sound_control.h"

#include <QCoreApplication>

namespace vantelo {

StationComponents RealStationComponents(std::unique_ptr<SettingsStore> store,
                                        std::unique_ptr<DialUpControl> dialup, StationLog& log) {
  StationComponents components;
  // The station's log and settingsDirectory stay unset here; main fills both in before it builds
  // the Station.
  StationParts& station = components.station;
  station.store = std::move(store);
  station.ftp = std::make_unique<CurlFtpControl>();
  station.dialup = std::move(dialup);
  station.sound = std::make_unique<QtSoundControl>();
  station.serial = std::make_unique<QtSerialLine>();
  station.shell = std::make_unique<DesktopShell>();
  station.messages = std::make_unique<QtMessageBox>(log);
  station.publisher = std::make_unique<S3Publisher>();
  // Needs a live application object: without one, Qt warns and gives an empty path.
  station.programDirectory = QCoreApplication::applicationDirPath();
  components.window.optionsDialog = RunOptionsDialog;
  return components;
}

} // namespace vantelo
