// The program entry of the camera station: one instance per user, the main window created
// hidden (its load runs the start-up), then shown, or only the tray icon with LoadInTray.
#include "options/driver_dialogs.h"
#include "options/frm_opts.h"
#include "settings/ini_settings_store.h"
#include "settings/settings.h"
#include "station/platform/desktop_shell.h"
#include "station/platform/dialup_network_manager.h"
#include "station/platform/ftp_curl_control.h"
#include "station/platform/qt_message_box.h"
#include "station/platform/qt_serial_line.h"
#include "station/platform/qt_sound_control.h"
#include "station/program_entry.h"
#include "station/single_instance.h"
#include "station/stop_signals.h"
#include "station/video_cap.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::setApplicationName(QStringLiteral("Vantelo"));

  vantelo::SingleInstance instance;
  if (!instance.acquire()) {
    return 0;
  }

  vantelo::StationComponents components;
  components.store = std::make_unique<vantelo::IniSettingsStore>(
      vantelo::IniSettingsStore::filePathFor(QString::fromLatin1(vantelo::kSettingsAppName)));
  components.ftp = std::make_unique<vantelo::CurlFtpControl>();
  components.dialup = std::make_unique<vantelo::NetworkManagerDialUpControl>();
  components.sound = std::make_unique<vantelo::QtSoundControl>();
  components.serial = std::make_unique<vantelo::QtSerialLine>();
  components.shell = std::make_unique<vantelo::DesktopShell>();
  components.messages = std::make_unique<vantelo::QtMessageBox>();
  components.optionsDialog = vantelo::RunOptionsDialog;
  components.programDirectory = QCoreApplication::applicationDirPath();

  // Before the station connects its device, so the device reports the dialogs.
  const vantelo::DriverDialogProvider driverDialogs;
  vantelo::VideoCap window(std::move(components));
  vantelo::StopSignals stopSignals([&window] { window.unload(); });
  if (!vantelo::EnterProgram(window)) {
    return 0;
  }
  return QApplication::exec();
}
