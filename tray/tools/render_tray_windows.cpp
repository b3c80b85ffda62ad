// Renders the tray menu, the debug window, the splash and both about boxes to PNG files, so
// their look can be checked without a display: render_tray_windows <directory>
// (run with QT_QPA_PLATFORM=offscreen on a machine without one).

#include "interfaces/message_box.h"
#include "tray/debug_window.h"
#include "tray/main_about_box.h"
#include "tray/main_window_link.h"
#include "tray/splash_screen.h"
#include "tray/tray_about_box.h"
#include "tray/tray_icons.h"
#include "tray/tray_window.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>

#include <cstdio>

namespace {

// Answers at once with the default for the given buttons, so a refused tray command cannot hold up
// the rendering with a box that waits for a click.
class SilentMessageBox final : public vantelo::MessageBox {
public:
  vantelo::MessageAnswer show(const QString&, vantelo::MessageButtons buttons, vantelo::MessageIcon,
                              const QString&) override {
    return vantelo::DefaultAnswer(buttons);
  }
};

// A fixed state for the tray to show: capturing, so the menu reads "&Pause Capture". The commands
// do nothing.
class CapturingStation final : public vantelo::MainWindowLink {
public:
  bool capturePaused() const override { return false; }
  QString statusText() const override { return QStringLiteral(" Next capture in 12 seconds"); }
  void pressCaptureSwitch() override {}
  void showMainWindow() override {}
  void unloadMainWindow() override {}
  void centerForm(QWidget&) override {}
};

// Shows the window and handles pending events before grabbing it, so that layout and painting have
// taken place. A failed write is printed and returned, and the caller goes on.
bool save(QWidget& window, const QDir& directory, const char* name) {
  window.show();
  QApplication::processEvents();
  const QString path = directory.filePath(QString::fromLatin1(name));
  const bool saved = window.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Exit codes: 2 for wrong usage, 1 when the directory or a picture could not be written, 0 when
  // all were saved.
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_tray_windows <directory>\n");
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(directory.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  bool ok = true;
  CapturingStation station;
  SilentMessageBox messages;
  // Lives on the stack, so unload() must not be called on it: that ends in deleteLater(). The
  // destructor removes the icon, while station and messages, declared earlier, still exist.
  vantelo::TrayWindow tray(station, messages);
  ok &= save(tray.menu(), directory, "tray_menu.png");
  // 0 is the capturing picture and 1 the paused one, saved at the 32 by 32 size they are drawn in.
  for (int16_t state : {int16_t{0}, int16_t{1}}) {
    const QString name = QStringLiteral("tray_icon_%1.png").arg(state);
    ok &= vantelo::TrayStateIcon(state).pixmap(32, 32).save(directory.filePath(name));
  }

  bool debugMode = true;
  auto* debug = new vantelo::DebugWindow(debugMode);
  for (const char* line : {" Capturing image...", " Image saved", " FTP logon", " Uploaded"}) {
    debug->addLine(QString::fromLatin1(line));
  }
  ok &= save(*debug, directory, "debug_window.png");
  debug->close();

  vantelo::SplashScreen splash;
  ok &= save(splash, directory, "splash.png");
  // Must be on the heap, because this box deletes itself when closed.
  auto* aboutForm = new vantelo::TrayAboutBox();
  ok &= save(*aboutForm, directory, "tray_about_box.png");
  aboutForm->close();
  auto* mainAbout = new vantelo::MainAboutBox();
  ok &= save(*mainAbout, directory, "main_about_box.png");
  mainAbout->close();
  // exec() is never called, so deletions posted by the close() calls have to be carried out here,
  // while the application still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return ok ? 0 : 1;
}
