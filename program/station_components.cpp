#include "program/station_components.h"

#include "options/frm_opts.h"
#include "transport/ftp_curl_control.h"
#include "windows/desktop_shell.h"
#include "windows/qt_message_box.h"
#include "windows/qt_serial_line.h"
#include "windows/qt_sound_control.h"

#include <QCoreApplication>

namespace vantelo {

StationComponents RealStationComponents(std::unique_ptr<SettingsStore> store,
                                        std::unique_ptr<DialUpControl> dialup, StationLog& log) {
  StationComponents components;
  components.store = std::move(store);
  components.ftp = std::make_unique<CurlFtpControl>();
  components.dialup = std::move(dialup);
  components.sound = std::make_unique<QtSoundControl>();
  components.serial = std::make_unique<QtSerialLine>();
  components.shell = std::make_unique<DesktopShell>();
  components.messages = std::make_unique<QtMessageBox>(log);
  components.optionsDialog = RunOptionsDialog;
  components.programDirectory = QCoreApplication::applicationDirPath();
  return components;
}

} // namespace vantelo
