#pragma once

#include "station/station_context.h"
#include "station/station_view.h"
#include "tray/debug_window.h"
#include "tray/main_window_link.h"
#include "tray/tray_window.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace vantelo {

class ImageBox;
class SettingsStore;
class Station;
class StationWebServer;
class TrayIconBackend;
class WebServerWindow;

/// What the main window needs besides its station. The program makes the real ones; tests hand
/// in recorders.
struct WindowParts {
  /// Makes the tray icon for each load of the tray window; empty: Qt's notification area.
  std::function<std::unique_ptr<TrayIconBackend>()> trayBackend;
  /// Runs the options dialog modally over the main window; empty when there is none.
  std::function<void(QWidget& owner, StationContext& ctx, SettingsStore& store)> optionsDialog;
  std::chrono::milliseconds splashDuration{5000};
};

/// The main window, a view of the station: it shows the station's status line, buttons and
/// preview, opens the tray, debug, web server and about windows, and hands every click to the
/// station. Constructing it starts nothing; load() starts the station.
class MainWindow final : public QMainWindow, public StationView, public MainWindowLink {
  Q_OBJECT

public:
  /// @param station the station this window shows; must outlive the window.
  MainWindow(Station& station, WindowParts parts, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// The main window's load: the station starts. False when the station cannot run; the caller
  /// then unloads.
  bool load();
  /// The main window's unload: the station stops, then the program ends. Runs once. Asked for
  /// while load() runs, it happens when the start-up is over, and load() answers false.
  void unload();

  Station& station() { return station_; }
  StationContext& context();
  TrayWindow* tray() const { return tray_; }
  DebugWindow* debugWindow() const { return debug_; }

  // StationView
  void setStatusCaption(const ShownText& text) override;
  bool mainWindowVisible() const override { return isVisible(); }
  void centerMainWindow() override;
  void setVideoButtonFace(VideoFace face) override;
  void setVideoButtonEnabled(bool enabled) override;
  void setSnapshotButtonFace(SnapshotFace face) override;
  void setSnapshotButtonEnabled(bool enabled) override;
  void refreshTray() override;
  void loadTray() override;
  void unloadTray() override;
  void showSplashModal() override;
  void showProblems(const ShownText& summary) override;
  void addDebugLine(const QString& line) override;
  int debugLineCount() const override;
  void clearDebugList() override;

  // MainWindowLink
  bool capturePaused() const override;
  QString statusText() const override;
  QString problemsText() const override;
  void pressCaptureSwitch() override;
  void showMainWindow() override;
  void unloadMainWindow() override { unload(); }
  void centerForm(QWidget& window) override;

  /// The program entry's start with LoadInTray: only the tray icon, or, on a desktop without a
  /// notification area, the main window minimised, so that it can still be reached.
  void startInTray();

  /// Menu actions, also reachable by object name.
  void hideMainWindow();
  void OpenOptions();
  void OpenHelp();
  void OpenDebugWindow();
  void OpenAbout();

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void buildControls();
  void buildMenus();
  void showWebServer(StationWebServer* web);
  std::unique_ptr<TrayIconBackend> makeTrayBackend() const;
  bool trayAvailable();

  Station& station_;
  WindowParts parts_;
  ImageBox* imageBox_ = nullptr;
  QToolButton* videoButton_ = nullptr;
  QToolButton* snapshotButton_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* problemsLabel_ = nullptr;
  QPushButton* captureSwitch_ = nullptr;
  QPushButton* optionsSwitch_ = nullptr;
  // Each face is drawn once and the same icon is set again on every change: a freshly drawn
  // picture is a new key for the icon's pixmap cache, so redrawing the snapshot face at every
  // capture would add an entry to that cache every cycle, until it is megabytes full.
  std::array<QIcon, 2> videoFaces_;
  std::array<QIcon, 2> snapshotFaces_;
  QPointer<TrayWindow> tray_;
  /// The icon the next load of the tray window takes; made early when the notification area
  /// must be asked whether it exists.
  std::unique_ptr<TrayIconBackend> nextTrayBackend_;
  QPointer<DebugWindow> debug_;
  QPointer<QWidget> about_;
  std::unique_ptr<WebServerWindow> webServerWindow_;
};

} // namespace vantelo
