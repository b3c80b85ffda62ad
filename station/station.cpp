#include "station/station.h"

#include "interfaces/dialup_control.h"
#include "interfaces/ftp_control.h"
#include "interfaces/message_box.h"
#include "interfaces/serial_line.h"
#include "interfaces/shell.h"
#include "interfaces/sound_control.h"
#include "korrin32.h"
#include "settings/settings_store.h"
#include "station/dialup_link.h"
#include "station/lasting_problems.h"
#include "station/live_camera.h"
#include "station/picture_publishing.h"
#include "station/startup.h"
#include "station/station_log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

namespace vantelo {

namespace {

/// The size of the library window that hosts the capture window: the preview's.
constexpr int32_t kPreviewWidth = 160;
constexpr int32_t kPreviewHeight = 120;

} // namespace

Station::Station(StationParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)),
      ctx_{StationState{},         settings_,     *parts_.ftp,      *parts_.dialup, *parts_.sound,
           *parts_.serial,         *parts_.shell, *parts_.messages, *this,          *this,
           parts_.programDirectory},
      previewWindow_(MIPTCreateWindow(0, 0, kPreviewWidth, kPreviewHeight, 0)) {
  setObjectName(QStringLiteral("Station"));
  tmrMain_.setObjectName(QStringLiteral("tmrMain"));
  tmrMain_.setInterval(kOrdinaryTickMs);
  // A coarse timer may be 5 % off: too far for a capture on the clock's mark.
  tmrMain_.setTimerType(Qt::PreciseTimer);
  connect(&tmrMain_, &QTimer::timeout, this, [this] {
    TmrMainTick(ctx_, parts_.transportSteps);
    motionWatch_.update();
  });
  if (parts_.publisher != nullptr) {
    ctx_.publisher = parts_.publisher.get();
    parts_.publisher->setFaultHandler(
        [this](const QString& fault) { ShowPublishingFault(ctx_, fault); });
  }
  connect(&motionWatch_, &MotionWatch::motionPictureWritten, this, [this](const QString& path) {
    lastMotion_ = MotionMark{ctx_.now(), path};
  });
  // The library's preview timer and its due work are one descriptor: run the work when it is
  // readable, on this thread, and tell the views that the surface changed.
  const int32_t fd = MIPTPlatformDispatchFd();
  if (fd >= 0) {
    dispatch_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(dispatch_, &QSocketNotifier::activated, this, [this] {
      const int32_t drawn = MIPTPlatformDispatch();
      motionWatch_.update();
      if (liveCamera_) {
        liveCamera_->frameDelivered();
      }
      // Most dispatches only hand the motion watch a frame; the views repaint for drawn ones.
      if (drawn > 0) {
        emit previewDrawn();
      }
    });
  }
}

Station::~Station() {
  liveCamera_.reset();
  webServer_.reset();
  MIPTDestroyWindow(previewWindow_);
}

bool Station::start() {
  ConnectRasEvents(ctx_);
  starting_ = true;
  const bool started = StartStation(ctx_, *parts_.store);
  starting_ = false;
  ConfigurePublishing(ctx_);
  motionWatch_.update();
  if (stopRequested_) {
    stop();
    return false;
  }
  return started;
}

void Station::stop() {
  if (stopped_) {
    return;
  }
  if (starting_) {
    // A stop that arrives during the start-up (the splash runs its own loop) waits for the
    // start-up to end: shutting down now would let the start-up carry on with a stopped engine.
    stopRequested_ = true;
    return;
  }
  stopped_ = true;
  tmrMain_.stop();
  if (!ShutdownStation(ctx_, *parts_.store)) {
    settingsNotSaved_ = parts_.store->lastError();
    // A store may refuse without a reason; the exit status must still tell.
    if (settingsNotSaved_.isEmpty()) {
      settingsNotSaved_ = QStringLiteral("the settings store refused the save");
    }
  }
  emit finished();
}

void Station::toggleCapture() {
  ToggleCapture(ctx_);
  motionWatch_.update();
}

void Station::captureNow() {
  SnapshotClick(ctx_);
}

void Station::applyOptions(const std::function<void(StationContext&, SettingsStore&)>& dialog) {
  tmrMain_.stop();
  dialog(ctx_, *parts_.store);
  ConfigurePublishing(ctx_);
  motionWatch_.update();
  if (!ctx_.state.cycle.paused()) {
    tmrMain_.start();
  }
}

bool Station::startDebugLines() {
  if (ctx_.state.shown.debugMode) {
    return false;
  }
  ctx_.state.shown.debugMode = true;
  return true;
}

void Station::setStatusCaption(const ShownText& text) {
  if (view_ != nullptr) {
    view_->setStatusCaption(text);
  }
  const QString english = text.english();
  if (parts_.log != nullptr) {
    parts_.log->status(english);
  }
  emit statusChanged(english);
}

bool Station::mainWindowVisible() const {
  // Without a view there is no tray either: nothing to refresh.
  return view_ == nullptr || view_->mainWindowVisible();
}

void Station::centerMainWindow() {
  if (view_ != nullptr) {
    view_->centerMainWindow();
  }
}

void Station::setVideoButtonFace(VideoFace face) {
  if (view_ != nullptr) {
    view_->setVideoButtonFace(face);
  }
}

void Station::setVideoButtonEnabled(bool enabled) {
  if (view_ != nullptr) {
    view_->setVideoButtonEnabled(enabled);
  }
}

void Station::setSnapshotButtonFace(SnapshotFace face) {
  if (view_ != nullptr) {
    view_->setSnapshotButtonFace(face);
  }
}

void Station::setSnapshotButtonEnabled(bool enabled) {
  if (view_ != nullptr) {
    view_->setSnapshotButtonEnabled(enabled);
  }
}

void Station::refreshTray() {
  if (view_ != nullptr) {
    view_->refreshTray();
  }
}

void Station::loadTray() {
  if (view_ != nullptr) {
    view_->loadTray();
  }
}

void Station::unloadTray() {
  if (view_ != nullptr) {
    view_->unloadTray();
  }
}

void Station::showSplashModal() {
  if (view_ != nullptr) {
    view_->showSplashModal();
  }
}

void Station::showProblems(const ShownText& summary) {
  if (view_ != nullptr) {
    view_->showProblems(summary);
  }
  emit problemsChanged();
}

void Station::announceProblem(const QString& line) {
  if (parts_.log != nullptr) {
    parts_.log->write(LogLevel::Warning, line);
  }
  if (view_ != nullptr) {
    view_->announceProblem(line);
  }
}

void Station::addDebugLine(const QString& line) {
  if (parts_.log != nullptr) {
    parts_.log->write(LogLevel::Debug, line);
  }
  if (view_ != nullptr) {
    view_->addDebugLine(line);
  }
}

int Station::debugLineCount() const {
  return view_ != nullptr ? view_->debugLineCount() : 0;
}

void Station::clearDebugList() {
  if (view_ != nullptr) {
    view_->clearDebugList();
  }
}

void Station::setTimerInterval(int milliseconds) {
  tmrMain_.setInterval(milliseconds);
}

void Station::setTimerEnabled(bool enabled) {
  if (enabled) {
    tmrMain_.start();
  } else {
    tmrMain_.stop();
  }
}

bool Station::timerEnabled() const {
  return tmrMain_.isActive();
}

void Station::loadWebServer() {
  if (webServer_ != nullptr) {
    webServer_->takeSecurity(webSecurityOf(settings_, parts_.settingsDirectory));
    showWebServerProblem();
    return;
  }
  webServer_ = std::make_unique<StationWebServer>(
      settings_.ImageFilePath, settings_.WebServerPort, *parts_.messages,
      webSecurityOf(settings_, parts_.settingsDirectory));
  webServer_->server().setRewrittenFiles(rewrittenPicturesOf(settings_));
  showWebServerProblem();
  if (settings_.LiveEnabled) {
    LiveFeed& feed = webServer_->serveLive(settings_.LivePath, settings_.LiveMaxViewers);
    const QString hostName = webServer_->server().localHostName();
    feed.setPageFacts(
        [this, hostName] { return livePageFactsOf(settings_, hostName, lastMotion_); });
    liveCamera_ = std::make_unique<LiveCamera>(
        feed, ctx_.state,
        LiveOptions{settings_.LiveFrameRate, settings_.LiveSize, settings_.LiveQuality});
  }
  emit webServerChanged(webServer_.get());
}

void Station::showWebServerProblem() {
  if (webServer_->startFailure().isEmpty()) {
    ClearProblem(ctx_, ProblemSource::WebServer);
  } else {
    ReportProblem(ctx_, ProblemSource::WebServer, webServer_->startFailure());
  }
}

void Station::unloadWebServer() {
  if (webServer_ == nullptr) {
    return;
  }
  emit webServerChanged(nullptr);
  liveCamera_.reset();
  webServer_.reset();
  ClearProblem(ctx_, ProblemSource::WebServer);
}

void Station::processEvents() {
  QCoreApplication::processEvents();
}

void Station::waitProcessingEvents(int milliseconds) {
  // Waits for events rather than polling: processing events with a time limit returns as soon as
  // none is pending, so a loop of it kept a core busy for the whole dwell.
  QEventLoop dwell;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &dwell, &QEventLoop::quit);
  dwell.exec();
}

int StationExitStatus(const Station& station, StationLog& log) {
  if (station.settingsNotSaved().isEmpty()) {
    return 0;
  }
  log.write(LogLevel::Error,
            QStringLiteral("Settings not saved: %1").arg(station.settingsNotSaved()));
  return 1;
}

} // namespace vantelo
