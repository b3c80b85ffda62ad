#include "windows/main_window.h"

#include "station/grab_and_save.h"
#include "station/help.h"
#include "station/station.h"
#include "tray/debug_window.h"
#include "tray/main_about_box.h"
#include "tray/qt_tray_icon_backend.h"
#include "tray/splash_screen.h"
#include "tray/tray_about_box.h"
#include "tray/tray_icon_backend.h"
#include "tray/tray_window.h"
#include "windows/button_faces.h"
#include "windows/center_form.h"
#include "windows/image_box.h"
#include "windows/web_server_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace vantelo {

namespace {

template <typename Face> size_t FaceIndex(Face face) {
  return static_cast<size_t>(face);
}

// The picture buttons have no text, so a screen reader has only these names to announce.
QString VideoButtonName(VideoFace face) {
  return face == VideoFace::VideoOn ? MainWindow::tr("Start capture")
                                    : MainWindow::tr("Stop capture");
}

/// The domains reserved for examples, which no maker's page is on.
bool IsPlaceholderAddress(const QString& address) {
  const QString host = QUrl(address).host();
  for (const char* reserved : {"example.com", "example.net", "example.org"}) {
    if (host == QLatin1String(reserved) ||
        host.endsWith(QLatin1Char('.') + QLatin1String(reserved))) {
      return true;
    }
  }
  return address.isEmpty();
}

struct MenuItem {
  const char* name;
  const char* caption; ///< nullptr: a separator line
  void (MainWindow::*action)();
};

} // namespace

MainWindow::MainWindow(Station& station, WindowParts parts, QWidget* parent)
    : QMainWindow(parent), station_(station), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("VideoCap"));
  setWindowTitle(tr(" Vantelo (tm)"));
  for (const VideoFace face : {VideoFace::VideoOn, VideoFace::CamButDn}) {
    videoFaces_[FaceIndex(face)] = QIcon(VideoButtonPicture(face));
  }
  for (const SnapshotFace face : {SnapshotFace::SnapshotUp, SnapshotFace::SnapshotDn}) {
    snapshotFaces_[FaceIndex(face)] = QIcon(SnapshotButtonPicture(face));
  }
  buildControls();
  buildMenus();
  connect(&station_, &Station::previewDrawn, imageBox_, &ImageBox::refresh);
  connect(&station_, &Station::webServerChanged, this, &MainWindow::showWebServer);
  connect(&station_, &Station::finished, this, &QWidget::hide);
  showWebServer(station_.webServer());
  station_.setView(this);
}

MainWindow::~MainWindow() {
  station_.setView(nullptr);
  if (tray_ != nullptr) {
    delete tray_.data();
  }
  delete debug_.data();
}

StationContext& MainWindow::context() {
  return station_.context();
}

void MainWindow::buildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* Panel3D1 = new QFrame(central);
  Panel3D1->setObjectName(QStringLiteral("Panel3D1"));
  Panel3D1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* row = new QHBoxLayout(Panel3D1);

  auto* ImageFrame = new QFrame(Panel3D1);
  ImageFrame->setObjectName(QStringLiteral("ImageFrame"));
  ImageFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ImageFrame->setLineWidth(2);
  auto* frameLayout = new QVBoxLayout(ImageFrame);
  frameLayout->setContentsMargins(2, 2, 2, 2);
  imageBox_ = new ImageBox(ImageFrame);
  frameLayout->addWidget(imageBox_);
  row->addWidget(ImageFrame);

  auto* buttons = new QVBoxLayout;
  videoButton_ = new QToolButton(Panel3D1);
  videoButton_->setObjectName(QStringLiteral("VideoButton"));
  videoButton_->setToolTip(VideoButtonName(VideoFace::VideoOn));
  videoButton_->setAutoRaise(true);
  videoButton_->setIconSize(VideoButtonPicture(VideoFace::VideoOn).size());
  videoButton_->setIcon(videoFaces_[FaceIndex(VideoFace::VideoOn)]);
  videoButton_->setAccessibleName(VideoButtonName(VideoFace::VideoOn));
  videoButton_->setEnabled(false);
  connect(videoButton_, &QToolButton::clicked, this, [this] { station_.toggleCapture(); });
  snapshotButton_ = new QToolButton(Panel3D1);
  snapshotButton_->setObjectName(QStringLiteral("SnapshotButton"));
  snapshotButton_->setAutoRaise(true);
  snapshotButton_->setIconSize(SnapshotButtonPicture(SnapshotFace::SnapshotUp).size());
  snapshotButton_->setIcon(snapshotFaces_[FaceIndex(SnapshotFace::SnapshotUp)]);
  snapshotButton_->setAccessibleName(tr("Take a snapshot"));
  snapshotButton_->setToolTip(tr("Take a picture now"));
  connect(snapshotButton_, &QToolButton::clicked, this, [this] { station_.captureNow(); });
  buttons->addWidget(videoButton_);
  buttons->addWidget(snapshotButton_);
  buttons->addStretch();
  row->addLayout(buttons);
  layout->addWidget(Panel3D1);

  statusLabel_ = new QLabel(central);
  statusLabel_->setObjectName(QStringLiteral("stbStatus"));
  statusLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusLabel_->setMinimumWidth(ImageBox::kWidth + 64);
  // A long status (a failure naming a path) must not widen the window: the line is as wide as
  // the window and clips.
  statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(statusLabel_);
  problemsLabel_ = new QLabel(central);
  problemsLabel_->setObjectName(QStringLiteral("stbProblems"));
  problemsLabel_->setAccessibleName(tr("Problems"));
  problemsLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  problemsLabel_->setWordWrap(true);
  problemsLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  problemsLabel_->hide();
  layout->addWidget(problemsLabel_);

  captureSwitch_ = new QPushButton(central);
  captureSwitch_->setObjectName(QStringLiteral("cmdClickVid"));
  captureSwitch_->hide();
  // The hidden buttons are for the tray and tests; the keyboard must not stop on them.
  captureSwitch_->setFocusPolicy(Qt::NoFocus);
  captureSwitch_->setAccessibleName(tr("Switch capture"));
  connect(captureSwitch_, &QPushButton::clicked, this, [this] { station_.toggleCapture(); });
  optionsSwitch_ = new QPushButton(central);
  optionsSwitch_->setObjectName(QStringLiteral("cmdClickOptions"));
  optionsSwitch_->hide();
  optionsSwitch_->setFocusPolicy(Qt::NoFocus);
  optionsSwitch_->setAccessibleName(tr("Open options"));
  connect(optionsSwitch_, &QPushButton::clicked, this, &MainWindow::OpenOptions);

  setCentralWidget(central);
  // The controls keep their places at any window size, so the window is as large as they need
  // and no larger. A window the user could resize gets a resize handle from the window manager
  // (a strip like a squeezed status bar under the window) and shows bare space when pulled wider;
  // fixing the main window's own layout also makes it grow and shrink with the problems line.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  this->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::buildMenus() {
  struct Menu {
    const char* name;
    const char* caption;
    std::initializer_list<MenuItem> items;
  };
  const Menu menus[] = {
      {"Menu_File",
       QT_TR_NOOP("&File"),
       {{"Menu_Hide", QT_TR_NOOP("&Hide"), &MainWindow::hideMainWindow},
        {"Menu_FileDash1", nullptr, nullptr},
        {"Menu_Close", QT_TR_NOOP("E&xit"), &MainWindow::unloadMainWindow}}},
      {"Menu_Settings",
       QT_TR_NOOP("&Settings"),
       {{"mnuOptions", QT_TR_NOOP("&Options..."), &MainWindow::OpenOptions}}},
      {"HelpMenu",
       QT_TR_NOOP("&Help"),
       {{"HelpTopicContents", QT_TR_NOOP("&Contents..."), &MainWindow::OpenHelp},
        {"HelpTopicSearch", QT_TR_NOOP("&Search For Help On..."), &MainWindow::OpenHelp},
        {"Menu_HelpDash1", nullptr, nullptr},
        {"Menu_HelpDebug", QT_TR_NOOP("Debug Window"), &MainWindow::OpenDebugWindow},
        {"Menu_HelpDash2", nullptr, nullptr},
        {"WebMenu", QT_TR_NOOP("Halvern on the Web"), nullptr},
        {"AboutMenuItem", QT_TR_NOOP("&About Vantelo..."), &MainWindow::OpenAbout}}},
  };
  for (const Menu& menu : menus) {
    QMenu* m = menuBar()->addMenu(tr(menu.caption));
    m->setObjectName(QString::fromLatin1(menu.name));
    for (const MenuItem& item : menu.items) {
      QAction* action =
          item.caption != nullptr ? m->addAction(tr(item.caption)) : m->addSeparator();
      action->setObjectName(QString::fromLatin1(item.name));
      if (item.action != nullptr) {
        connect(action, &QAction::triggered, this, item.action);
      }
    }
  }
  QAction* web = findChild<QAction*>(QStringLiteral("WebMenu"));
  // A build without the maker's address keeps the reserved placeholder, which leads nowhere.
  web->setVisible(!IsPlaceholderAddress(MakerHelpPage()));
  connect(web, &QAction::triggered, this,
          [this] { OpenDocument(context().shell, MakerHelpPage()); });
}

bool MainWindow::load() {
  if (!station_.start()) {
    return false;
  }
  // A first start with the cycle off says nothing else: the line says where the pictures go,
  // in the window only, until the station's first status.
  if (station_.state().shown.statusText.isEmpty()) {
    statusLabel_->setText(tr(" Pictures are saved to %1").arg(PicturePath(station_.settings())));
  }
  return true;
}

void MainWindow::unload() {
  // The station hides this window when its shutdown is over.
  station_.stop();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  unload();
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Without a notification area the minimise stays an ordinary one: a hidden window could not
  // be brought back. The window system may report a minimise late, once the window is already
  // behind the tray; there is nothing left to hide then.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
      trayAvailable()) {
    // Restoring from the tray must show the window at its normal size.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hideMainWindow();
  }
}

void MainWindow::hideMainWindow() {
  if (!trayAvailable()) {
    showMinimized();
    SetStatus(context(), ShownText::of(" No notification area on this desktop: minimised instead"));
    return;
  }
  hide();
  loadTray();
}

void MainWindow::startInTray() {
  if (trayAvailable()) {
    loadTray();
  } else {
    showMinimized();
  }
}

std::unique_ptr<TrayIconBackend> MainWindow::makeTrayBackend() const {
  return parts_.trayBackend ? parts_.trayBackend() : std::make_unique<QtTrayIconBackend>();
}

bool MainWindow::trayAvailable() {
  if (nextTrayBackend_ == nullptr) {
    nextTrayBackend_ = makeTrayBackend();
  }
  return nextTrayBackend_->available();
}

void MainWindow::OpenOptions() {
  station_.applyOptions([this](StationContext& ctx, SettingsStore& store) {
    if (parts_.optionsDialog) {
      parts_.optionsDialog(*this, ctx, store);
    }
  });
}

void MainWindow::OpenHelp() {
  OpenDocument(context().shell, HelpFilePath(context()));
}

void MainWindow::OpenDebugWindow() {
  if (!station_.startDebugLines()) {
    return;
  }
  if (debug_ == nullptr) {
    debug_ = new DebugWindow(context().state.shown.debugMode);
  }
  debug_->show();
}

void MainWindow::OpenAbout() {
  if (about_ == nullptr) {
    about_ = new MainAboutBox(this);
  }
  about_->show();
  about_->raise();
}

void MainWindow::setStatusCaption(const ShownText& text) {
  statusLabel_->setText(text.translated());
}

void MainWindow::centerMainWindow() {
  adjustSize();
  CenterForm(*this);
}

void MainWindow::setVideoButtonFace(VideoFace face) {
  videoButton_->setIcon(videoFaces_[FaceIndex(face)]);
  videoButton_->setAccessibleName(VideoButtonName(face));
  videoButton_->setToolTip(VideoButtonName(face));
  // The capture window exists by the time the cycle can be switched: show its surface.
  imageBox_->setCaptureWindow(station_.state().CaptureWindowHandle);
}

void MainWindow::setVideoButtonEnabled(bool enabled) {
  videoButton_->setEnabled(enabled);
}

void MainWindow::setSnapshotButtonFace(SnapshotFace face) {
  snapshotButton_->setIcon(snapshotFaces_[FaceIndex(face)]);
  snapshotButton_->setProperty("face", static_cast<int>(face));
}

void MainWindow::setSnapshotButtonEnabled(bool enabled) {
  snapshotButton_->setEnabled(enabled);
}

void MainWindow::loadTray() {
  if (tray_ != nullptr && tray_->isLoaded()) {
    return;
  }
  tray_ = new TrayWindow(*this, context().messages,
                         nextTrayBackend_ ? std::move(nextTrayBackend_) : makeTrayBackend());
}

void MainWindow::unloadTray() {
  if (tray_ != nullptr && tray_->isLoaded()) {
    tray_->unload();
  }
}

void MainWindow::refreshTray() {
  // During start-up the window is hidden only because the program entry has not shown it yet;
  // the tray follows the program entry's choice instead of appearing on its own.
  if (station_.starting() && tray_ == nullptr) {
    return;
  }
  loadTray();
  tray_->refresh();
}

void MainWindow::showSplashModal() {
  SplashScreen splash(parts_.splashDuration, this);
  CenterForm(splash);
  splash.exec();
}

void MainWindow::showWebServer(StationWebServer* web) {
  webServerWindow_.reset();
  if (web != nullptr) {
    webServerWindow_ = std::make_unique<WebServerWindow>(*web);
  }
}

void MainWindow::addDebugLine(const QString& line) {
  if (debug_ == nullptr) {
    debug_ = new DebugWindow(context().state.shown.debugMode);
    debug_->show();
  }
  debug_->addLine(line);
}

int MainWindow::debugLineCount() const {
  return debug_ != nullptr ? debug_->lineCount() : 0;
}

void MainWindow::clearDebugList() {
  if (debug_ != nullptr) {
    debug_->clearLines();
  }
}

bool MainWindow::capturePaused() const {
  return station_.state().cycle.paused();
}

QString MainWindow::statusText() const {
  return station_.state().shown.statusText.translated();
}

QString MainWindow::problemsText() const {
  return station_.state().shown.problems.summary().translated();
}

void MainWindow::showProblems(const ShownText& summary) {
  problemsLabel_->setText(summary.translated());
  problemsLabel_->setVisible(!summary.isEmpty());
  if (tray_ != nullptr && tray_->isLoaded()) {
    tray_->refresh();
  }
}

void MainWindow::pressCaptureSwitch() {
  captureSwitch_->click();
}

void MainWindow::showMainWindow() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::centerForm(QWidget& window) {
  CenterForm(window);
}

} // namespace vantelo
