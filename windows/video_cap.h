#pragma once

#include "settings/settings.h"
#include "station/capture_cycle.h"
#include "station/station_context.h"
#include "station/station_view.h"
#include "tray/frm_debug.h"
#include "tray/frm_tray.h"
#include "tray/main_window_link.h"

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
class QTimer;
class QToolButton;

namespace vantelo {

class DialUpControl;
class FtpControl;
class ImageBox;
class MessageBox;
class SerialLine;
class SettingsStore;
class Shell;
class SoundControl;
class StationLog;
class TrayIconBackend;
class Webserv;

/// The platform components the main window owns for the whole run. The program makes the real
/// ones; tests hand in recorders.
struct StationComponents {
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<FtpControl> ftp;
  std::unique_ptr<DialUpControl> dialup;
  std::unique_ptr<SoundControl> sound;
  std::unique_ptr<SerialLine> serial;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<MessageBox> messages;
  /// Makes the tray icon for each load of the tray window; empty: Qt's notification area.
  std::function<std::unique_ptr<TrayIconBackend>()> trayBackend;
  /// Runs the options dialog modally over the main window; empty when there is none.
  std::function<void(QWidget& owner, StationContext& ctx, SettingsStore& store)> optionsDialog;
  /// The transports' steps the tick runs.
  TransportSteps transportSteps;
  QString programDirectory;
  std::chrono::milliseconds splashDuration{5000};
  /// No window and no tray icon ever appear: an unattended station without a display.
  bool headless = false;
  /// The debug lines are on from the start, as if the debug window had been opened at once.
  bool debugLines = false;
  /// Where status and debug lines are written as well; none when null.
  StationLog* log = nullptr;
};

/// The main window. It owns the controls and the components, and forwards every event to the
/// station's procedures; constructing it does not start the station, load() does.
class VideoCap final : public QMainWindow, public StationView, public MainWindowLink {
  Q_OBJECT

public:
  explicit VideoCap(StationComponents components, QWidget* parent = nullptr);
  ~VideoCap() override;

  VideoCap(const VideoCap&) = delete;
  VideoCap& operator=(const VideoCap&) = delete;

  /// The main window's load: the start-up sequence. False when the station cannot run; the
  /// caller then unloads.
  bool load();
  /// The main window's unload: the shutdown sequence, then the program ends. Runs once. Asked
  /// for while load() runs, it happens when the start-up is over, and load() answers false.
  void unload();

  StationContext& context() { return ctx_; }
  bool headless() const { return components_.headless; }
  bool startsWithDebugLines() const { return components_.debugLines; }
  frmTray* tray() const { return tray_; }
  frmDebug* debugWindow() const { return debug_; }

  // StationView
  void setStatusCaption(const QString& text) override;
  bool mainWindowVisible() const override { return isVisible(); }
  void centerMainWindow() override;
  int32_t imageBoxWindow() const override;
  VideoFace videoButtonFace() const override { return videoFace_; }
  void setVideoButtonFace(VideoFace face) override;
  void setVideoButtonEnabled(bool enabled) override;
  void setVideoButtonTag(const QString& tag) override;
  void setSnapshotButtonFace(SnapshotFace face) override;
  void setSnapshotButtonEnabled(bool enabled) override;
  void setTimerInterval(int milliseconds) override;
  void setTimerEnabled(bool enabled) override;
  bool timerEnabled() const override;
  void refreshTray() override;
  void loadTray() override;
  void unloadTray() override;
  void showSplashModal() override;
  void loadWebServer() override;
  void unloadWebServer() override;
  void addDebugLine(const QString& line) override;
  int debugLineCount() const override;
  void clearDebugList() override;
  void processEvents() override;
  void waitProcessingEvents(int milliseconds) override;

  // MainWindowLink
  int16_t capturePaused() const override { return ctx_.state.CapturePaused; }
  QString statusText() const override { return ctx_.state.StatusText; }
  void pressClickVid() override;
  void showMainWindow() override;
  void unloadMainWindow() override { unload(); }
  void centerForm(QWidget& window) override;

  /// The program entry's start with LoadInTray: only the tray icon, or, on a desktop without a
  /// notification area, the main window minimised, so that it can still be reached.
  void startInTray();

  /// Menu actions, also reachable by object name.
  void Menu_Hide();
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
  void unloadNow();
  std::unique_ptr<TrayIconBackend> makeTrayBackend() const;
  bool trayAvailable();

  StationComponents components_;
  Settings settings_;
  StationContext ctx_;
  ImageBox* ImageBox_ = nullptr;
  QToolButton* VideoButton_ = nullptr;
  QToolButton* SnapshotButton_ = nullptr;
  QLabel* stbStatus_ = nullptr;
  QPushButton* cmdClickVid_ = nullptr;
  QPushButton* cmdClickOptions_ = nullptr;
  QTimer* tmrMain_ = nullptr;
  // Each face is drawn once and the same icon is set again on every change: a freshly drawn
  // picture is a new key for the icon's pixmap cache, so redrawing the snapshot face at every
  // capture would add an entry to that cache every cycle, until it is megabytes full.
  std::array<QIcon, 2> videoFaces_;
  std::array<QIcon, 2> snapshotFaces_;
  VideoFace videoFace_ = VideoFace::VideoOn;
  QPointer<frmTray> tray_;
  /// The icon the next load of the tray window takes; made early when the notification area
  /// must be asked whether it exists.
  std::unique_ptr<TrayIconBackend> nextTrayBackend_;
  QPointer<frmDebug> debug_;
  QPointer<QWidget> about_;
  std::unique_ptr<Webserv> webserv_;
  bool unloaded_ = false;
  bool loading_ = false;
  bool unloadRequested_ = false;
};

} // namespace vantelo
