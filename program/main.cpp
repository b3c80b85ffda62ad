// The program entry of the camera station: the command line first (help, version and the
// settings in effect end there), then one station per settings file and, unless headless, its
// main window created hidden (its load starts the station), then shown, or only the tray icon
// with LoadInTray. A headless station builds no window at all.
#include "options/driver_dialogs.h"
#include "program/station_components.h"
#include "settings/ini_settings_store.h"
#include "station/command_line.h"
#include "station/console_actions.h"
#include "station/service_notifier.h"
#include "station/service_status.h"
#include "station/snapshot.h"
#include "station/station.h"
#include "station/station_log.h"
#include "transport/dialup_network_manager.h"
#include "windows/program_entry.h"
#include "windows/qt_message_box.h"
#include "windows/single_instance.h"
#include "windows/stop_signals.h"
#include "windows/translation.h"

#include <QApplication>
#include <QFileInfo>
#include <QTime>

#include <unistd.h>

namespace {

/// The exit status of a station that finds another one on its settings file; the units do not
/// restart on it (RestartPreventExitStatus), since the next try would find the same.
constexpr int kExitAlreadyRunning = 3;

} // namespace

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
  // The windows speak the user's language; a headless station has none, and its lines stay English.
  const std::unique_ptr<QTranslator> translation =
      headless ? nullptr : vantelo::InstallTranslation(QLocale::system());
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
    // Said at error level: under a service manager a silent exit reads as a protocol failure
    // and the unit is restarted for ever without a word why.
    log.write(
        vantelo::LogLevel::Error,
        QStringLiteral("Another station is running on the settings file %1 (it holds the "
                       "lock %2); this one stops.")
            .arg(command.configFile, vantelo::SingleInstance::lockFilePath(command.configFile)));
    return kExitAlreadyRunning;
  }

  std::unique_ptr<vantelo::SettingsStore> store =
      std::make_unique<vantelo::IniSettingsStore>(command.configFile);
  if (snapshot) {
    store = std::make_unique<vantelo::SnapshotSettingsStore>(std::move(store));
  }
  vantelo::StationComponents components = vantelo::RealStationComponents(
      std::move(store), std::make_unique<vantelo::NetworkManagerDialUpControl>(), log);
  components.station.log = headless ? &log : nullptr;
  components.station.settingsDirectory = QFileInfo(command.configFile).absolutePath();

  // Before the station connects its device, so the device reports the dialogs.
  const vantelo::DriverDialogProvider driverDialogs;
  vantelo::Station station(std::move(components.station));
  log.maskPasswordsOf(station.settings());
  if (snapshot) {
    return vantelo::RunSnapshot(station, log);
  }
  QObject::connect(&station, &vantelo::Station::finished, &app, &QCoreApplication::quit);
  std::unique_ptr<vantelo::MainWindow> window;
  if (!headless) {
    window = std::make_unique<vantelo::MainWindow>(station, std::move(components.window));
  }
  vantelo::ServiceNotifier service;
  // systemctl status shows what the station does and what is wrong, changed when that changes.
  vantelo::ServiceStatus serviceStatus;
  const auto tell = [&service](const std::optional<QString>& changed) {
    if (changed) {
      service.status(*changed);
    }
  };
  QObject::connect(&station, &vantelo::Station::statusChanged, &service,
                   [&station, &serviceStatus, tell](const QString& line) {
                     const vantelo::Settings& settings = station.settings();
                     tell(serviceStatus.update(line, settings.CaptureRate * settings.Scale,
                                               QTime::currentTime(),
                                               station.state().shown.problems));
                   });
  QObject::connect(&station, &vantelo::Station::problemsChanged, &service,
                   [&station, &serviceStatus, tell] {
                     tell(serviceStatus.update(station.state().shown.problems));
                   });
  vantelo::StopSignals stopSignals([&station, &service] {
    service.stopping();
    station.stop();
  });
  if (!vantelo::EnterProgram(station, window.get(), command.debug)) {
    return vantelo::StationExitStatus(station, log);
  }
  service.ready(serviceStatus.current().isEmpty() ? station.state().shown.statusText.english()
                                                  : serviceStatus.current());
  QApplication::exec();
  return vantelo::StationExitStatus(station, log);
}
