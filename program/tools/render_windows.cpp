// Renders the station's windows to PNG files offscreen so their look can be checked: the main
// window after start-up on a virtual camera, every tab of the options dialog, the drivers' format,
// source and display dialogs, the tray menu, the debug window and both about boxes, in the
// language of the user's locale.
#include "interfaces/dialup_control.h"
#include "options/driver_dialogs.h"
#include "options/options_dialog.h"
#include "program/station_components.h"
#include "settings/ini_settings_store.h"
#include "station/capture_cycle.h"
#include "station/station_log.h"
#include "tray/main_about_box.h"
#include "tray/tray_about_box.h"
#include "windows/image_box.h"
#include "windows/main_window.h"
#include "windows/translation.h"

#include "korrin32.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabWidget>

#include <cstdio>
#include <unistd.h>

namespace {

bool Save(QWidget& widget, const QString& directory, const char* name) {
  const QString path = directory + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  const bool saved = widget.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  return saved;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The windows in the user's language, as the program shows them.
  const std::unique_ptr<QTranslator> translation = vantelo::InstallTranslation(QLocale::system());
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_windows OUTPUT_DIR SETTINGS_FILE\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);

  vantelo::StationLog log(STDERR_FILENO, vantelo::StationLog::styleFor(STDERR_FILENO));
  vantelo::StationComponents components = vantelo::RealStationComponents(
      std::make_unique<vantelo::IniSettingsStore>(QString::fromLocal8Bit(argv[2])),
      std::make_unique<vantelo::NoDialUpControl>(), log);
  components.window.splashDuration = std::chrono::milliseconds(1);

  vantelo::SettingsStore& store = *components.station.store;
  const vantelo::DriverDialogProvider driverDialogs;
  vantelo::Station station(std::move(components.station));
  vantelo::MainWindow window(station, std::move(components.window));
  if (!window.load()) {
    return 1;
  }
  window.show();
  // A few ticks so the preview and the status line show a running station.
  for (int i = 0; i < 3; ++i) {
    vantelo::TmrMainTick(window.context(), vantelo::TransportSteps{});
  }
  // Grabs do not draw into the capture window; the picture arrives with the next preview frame,
  // which the event loop delivers through the library's descriptor.
  const int32_t captureWindow = window.context().state.CaptureWindowHandle;
  QElapsedTimer waited;
  waited.start();
  while (MIPTGetSurfaceSerial(captureWindow) == 0 && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  window.findChild<vantelo::ImageBox*>()->refresh();
  bool ok = Save(window, output, "main_window");

  {
    vantelo::OptionsDialog options(window.context(), store);
    options.show();
    // Each tab's picture is named after its page: options_tabGeneral.png and so on.
    for (int i = 0; i < options.tabs().count(); ++i) {
      options.tabs().setCurrentIndex(i);
      const QByteArray name = "options_" + options.tabs().widget(i)->objectName().toLatin1();
      ok = Save(options, output, name.constData()) && ok;
    }
    using Parts = vantelo::DriverDialogWindow::Parts;
    const std::pair<Parts, const char*> dialogs[] = {{Parts::Format, "driver_format"},
                                                     {Parts::Source, "driver_source"},
                                                     {Parts::Both, "driver_display"}};
    for (const auto& [parts, name] : dialogs) {
      vantelo::DriverDialogWindow dialog(captureWindow, parts);
      dialog.show();
      ok = Save(dialog, output, name) && ok;
    }
    options.reject();
  }

  window.loadTray();
  QMenu& menu = window.tray()->menu();
  menu.adjustSize();
  ok = Save(menu, output, "tray_menu") && ok;

  window.OpenDebugWindow();
  window.debugWindow()->addLine(QStringLiteral("Image Specs: H:240 W:320 B:24 C:0"));
  window.debugWindow()->addLine(QStringLiteral("Image Capture Size: 230400"));
  window.debugWindow()->addLine(QStringLiteral("tmrMain_Timer:FTP State: 0 "));
  ok = Save(*window.debugWindow(), output, "debug_window") && ok;

  vantelo::TrayAboutBox aboutForm;
  aboutForm.show();
  ok = Save(aboutForm, output, "tray_about_box") && ok;
  vantelo::MainAboutBox about;
  about.show();
  ok = Save(about, output, "main_about_box") && ok;

  window.unload();
  return ok ? 0 : 1;
}
