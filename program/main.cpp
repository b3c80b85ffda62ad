// The program entry of the camera station: the command line first (help, version and the
// settings in effect end there), then one station per settings file, the main window created
// hidden (its load runs the start-up), then shown, or only the tray icon with LoadInTray, or
// neither when headless.
#include "options/driver_dialogs.h"
#include "program/station_components.h"
#include "settings/ini_settings_store.h"
#include "station/command_line.h"
#include "station/console_actions.h"
#include "station/service_notifier.h"
#include "station/station_log.h"
#include "transport/dialup_network_manager.h"
#include "windows/program_entry.h"
#include "windows/qt_message_box.h"
#include "windows/single_instance.h"
#include "windows/snapshot.h"
#include "windows/stop_signals.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv) {
  const vantelo::CommandLine command = vantelo::ParseCommandLine(vantelo::ArgumentsOf(argc, argv));
  if (vantelo::IsConsoleAction(command)) {
    QCoreApplication console(argc, argv);
    return vantelo::RunConsoleAction(command);
  }
  const bool snapshot = command.action == vantelo::CommandAction::Snapshot;
  vantelo::ChoosePlatform(command);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::setApplicationName(QStringLiteral("Vantelo"));
  const bool headless = vantelo::QtMessageBox::headless();
  vantelo::StationLog log(STDERR_FILENO, vantelo::StationLog::styleFor(STDERR_FILENO));
  if (headless) {
    log.captureQtMessages();
  }

  vantelo::SingleInstance instance(command.configFile);
  if (!instance.acquire()) {
    if (snapshot) {
      log.write(vantelo::LogLevel::Error,
                QStringLiteral("A station is running on %1; a snapshot needs a settings file of "
                               "its own (--config).")
                    .arg(command.configFile));
      return 1;
    }
    return 0;
  }

  std::unique_ptr<vantelo::SettingsStore> store =
      std::make_unique<vantelo::IniSettingsStore>(command.configFile);
  if (snapshot) {
    store = std::make_unique<vantelo::SnapshotSettingsStore>(std::move(store));
  }
  vantelo::StationComponents components = vantelo::RealStationComponents(
      std::move(store), std::make_unique<vantelo::NetworkManagerDialUpControl>(), log);
  if (snapshot) {
    components.splashDuration = std::chrono::milliseconds(0);
  }
  components.headless = headless;
  components.debugLines = command.debug;
  components.log = headless ? &log : nullptr;

  // Before the station connects its device, so the device reports the dialogs.
  const vantelo::DriverDialogProvider driverDialogs;
  vantelo::VideoCap window(std::move(components));
  log.maskPasswordsOf(window.context().settings);
  if (snapshot) {
    return vantelo::RunSnapshot(window, log);
  }
  vantelo::ServiceNotifier service;
  vantelo::StopSignals stopSignals([&window, &service] {
    service.stopping();
    window.unload();
  });
  if (!vantelo::EnterProgram(window)) {
    return 0;
  }
  service.ready(window.context().state.StatusText);
  return QApplication::exec();
}
