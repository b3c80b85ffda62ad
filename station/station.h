#pragma once

#include "interfaces/picture_publisher.h"
#include "settings/settings.h"
#include "station/capture_cycle.h"
#include "station/motion_watch.h"
#include "station/station_context.h"
#include "station/station_runtime.h"
#include "station/station_view.h"
#include "station/station_web_server.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vantelo {

class DialUpControl;
class LiveCamera;
class FtpControl;
class MessageBox;
class SerialLine;
class SettingsStore;
class Shell;
class SoundControl;
class StationLog;

/// The platform parts a station owns for its whole run. The program makes the real ones; tests
/// hand in recorders.
struct StationParts {
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<FtpControl> ftp;
  std::unique_ptr<DialUpControl> dialup;
  std::unique_ptr<SoundControl> sound;
  std::unique_ptr<SerialLine> serial;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<MessageBox> messages;
  /// Publishes the pictures into an S3-compatible store ([S3]); none: the station never does.
  std::unique_ptr<PicturePublisher> publisher;
  /// The transports' steps the tick runs.
  TransportSteps transportSteps;
  /// Directory of the executable: camera.wav and the help page are found from it.
  QString programDirectory;
  /// Directory of the settings file, where the web server keeps a certificate it made; empty:
  /// the default settings file's.
  QString settingsDirectory;
  /// Where status and debug lines are written as well; none when null.
  StationLog* log = nullptr;
};

/// The camera station: it owns the settings, the station's state, its tick timer tmrMain, the
/// web server, the transports and the keeping of the pictures, and runs the station's
/// procedures on them. Windows are views: they show it through StationView and call it; a
/// station without a display runs with no view at all. Constructing it starts nothing; start()
/// does.
class Station final : public QObject, private StationView, private StationRuntime {
  Q_OBJECT

public:
  explicit Station(StationParts parts, QObject* parent = nullptr);
  ~Station() override;

  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  /// The view that shows the station from now on; nullptr for none.
  void setView(StationView* view) { view_ = view; }

  /// The start-up sequence. False when the station cannot run; the caller then stops it.
  bool start();
  /// The shutdown sequence, once; then finished(). Asked for while start() runs, it happens
  /// when the start-up is over, and start() answers false.
  void stop();
  /// The start-up sequence is running (the splash turns the event loop).
  bool starting() const { return starting_; }
  /// Why the settings could not be saved at shutdown; empty when they were, or the station has
  /// not stopped yet.
  const QString& settingsNotSaved() const { return settingsNotSaved_; }

  /// Turns the capture cycle on or off (VideoButton, cmdClickVid, the tray's Pause/Resume).
  void toggleCapture();
  /// SnapshotButton: the next tick captures, or at once with the cycle off.
  void captureNow();
  /// Runs the options dialog, which applies what the user chose through the options'
  /// procedures, with the tick held while it is open; the cycle resumes after it when it runs.
  void applyOptions(const std::function<void(StationContext&, SettingsStore&)>& dialog);
  /// The debug lines start (the debug window opens). False when they were already on.
  bool startDebugLines();

  StationContext& context() { return ctx_; }
  const Settings& settings() const { return settings_; }
  const StationState& state() const { return ctx_.state; }
  /// The web server while it is loaded, null otherwise.
  StationWebServer* webServer() const { return webServer_.get(); }
  /// The library window that hosts the capture window.
  int32_t previewWindow() const override { return previewWindow_; }
  QTimer& tickTimer() { return tmrMain_; }
  MotionWatch& motionWatch() { return motionWatch_; }

signals:
  /// The status line changed: its English, as the journal and the service status read it.
  void statusChanged(const QString& text);
  /// The lasting problems changed (state().shown.problems).
  void problemsChanged();
  /// The library drew preview frames into the capture window's surface.
  void previewDrawn();
  /// The web server was loaded (the new one) or is about to be unloaded (null).
  void webServerChanged(StationWebServer* server);
  /// The shutdown sequence is over; the program ends.
  void finished();

private:
  // StationView, for the procedures: the view's calls, with the log beside them.
  void setStatusCaption(const ShownText& text) override;
  bool mainWindowVisible() const override;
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
  void announceProblem(const QString& line) override;
  void addDebugLine(const QString& line) override;
  int debugLineCount() const override;
  void clearDebugList() override;

  // StationRuntime
  void setTimerInterval(int milliseconds) override;
  void setTimerEnabled(bool enabled) override;
  bool timerEnabled() const override;
  void loadWebServer() override;
  void unloadWebServer() override;
  /// The web server's lasting problem is its last start's refusal, or none.
  void showWebServerProblem();
  void processEvents() override;
  void waitProcessingEvents(int milliseconds) override;

  StationParts parts_;
  Settings settings_;
  StationContext ctx_;
  MotionWatch motionWatch_{ctx_};
  /// The last motion picture, which the live view's page marks.
  MotionMark lastMotion_;
  StationView* view_ = nullptr;
  QTimer tmrMain_;
  int32_t previewWindow_;
  QSocketNotifier* dispatch_ = nullptr;
  std::unique_ptr<StationWebServer> webServer_;
  /// After the web server, whose live feed it publishes to: it goes first.
  std::unique_ptr<LiveCamera> liveCamera_;
  bool starting_ = false;
  bool stopRequested_ = false;
  bool stopped_ = false;
  QString settingsNotSaved_;
};

/// The program's exit status once the station has stopped: 0, or 1 when the settings could not
/// be saved at shutdown, which is then said in `log` at error level, so that a service manager
/// sees the failure.
[[nodiscard]] int StationExitStatus(const Station& station, StationLog& log);

} // namespace vantelo
