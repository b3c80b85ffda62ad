/*
 * Puts the station on screen and turns clicks, menu choices and window events into calls on it,
 * such as toggleCapture(), captureNow() and stop(). Answers come back the other way: the station
 * is given this window as its view, and setters such as setStatusCaption() and
 * setVideoButtonFace() change the widgets. The capture state stays in the station and is read from
 * there when needed. The tray, debug and about windows are made at first need and held through
 * pointers that turn null once the window is destroyed. The constructor builds and connects
 * everything; load() then starts the station, and unload() stops it.
 */
#include "windows/video_cap.h"

#include "station/grab_and_save.h"
#include "station/help.h"
#include "station/station.h"
#include "tray/about_form.h"
#include "tray/frm_about.h"
#include "tray/frm_debug.h"
#include "tray/frm_tray.h"
#include "tray/qt_tray_icon_backend.h"
#include "tray/splash_screen.h"
#include "tray/tray_icon_backend.h"
#include "windows/button_faces.h"
#include "windows/center_form.h"
#include "windows/image_box.h"
#include "windows/webserv.h"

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

// The result indexes a two-element icon array, so the enumerators must stay 0 and 1; a third face
// needs a larger array.
template <typename Face> size_t FaceIndex(Face face) {
  return static_cast<size_t>(face);
}

// The picture buttons have no text, so a screen reader has only these names to announce.
QString VideoButtonName(VideoFace face) {
  // The name tells what a click will do, so the VideoOn face reads "Start capture" and the other
  // one "Stop capture".
  return face == VideoFace::VideoOn ? QStringLiteral("Start capture")
                                    : QStringLiteral("Stop capture");
}

/// The domains reserved for examples, which no maker's page is on.
bool IsPlaceholderAddress(const QString& address) {
  // QUrl gives the host in lower case, so the comparisons below need no case handling.
  const QString host = QUrl(address).host();
  for (const char* reserved : {"example.com", "example.net", "example.org"}) {
    if (host == QLatin1String(reserved) ||
        host.endsWith(QLatin1Char('.') + QLatin1String(reserved))) {
      return true;
    }
  }
  // An empty address leads nowhere either, so it counts as a placeholder and hides the menu entry
  // as well.
  return address.isEmpty();
}

// One row of the table in buildMenus(). A null action is left unconnected by the loop there:
// separators need none, and WebMenu is connected by hand after it.
struct MenuItem {
  const char* name;
  const char* caption; ///< nullptr: a separator line
  void (VideoCap::*action)();
};

} // namespace

// The order matters: the icons must exist before buildControls() puts them on the buttons, and
// ImageBox_ before it is connected. The station gets its view last, when every widget that the
// setters touch has been made.
VideoCap::VideoCap(Station& station, WindowParts parts, QWidget* parent)
    : QMainWindow(parent), station_(station), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("VideoCap"));
  setWindowTitle(QStringLiteral(" Vantelo (tm)"));
  for (const VideoFace face : {VideoFace::VideoOn, VideoFace::CamButDn}) {
    videoFaces_[FaceIndex(face)] = QIcon(VideoButtonPicture(face));
  }
  for (const SnapshotFace face : {SnapshotFace::SnapshotUp, SnapshotFace::SnapshotDn}) {
    snapshotFaces_[FaceIndex(face)] = QIcon(SnapshotButtonPicture(face));
  }
  buildControls();
  buildMenus();
  connect(&station_, &Station::previewDrawn, ImageBox_, &ImageBox::refresh);
  connect(&station_, &Station::webServerChanged, this, &VideoCap::showWebServer);
  connect(&station_, &Station::finished, this, &QWidget::hide);
  // A connection does not replay earlier signals, so a web server that is already there has to be
  // picked up here.
  showWebServer(station_.webServer());
  station_.setView(this);
}

VideoCap::~VideoCap() {
  // Detach first: from here on the station must not call into a window that is being taken apart.
  station_.setView(nullptr);
  if (tray_ != nullptr) {
    delete tray_.data();
  }
  // The debug window is given no parent, so it has to be deleted here. The pointer is null if the
  // window was never made or is already gone, and deleting null does nothing.
  delete debug_.data();
}

StationContext& VideoCap::context() {
  return station_.context();
}

void VideoCap::buildControls() {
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
  ImageBox_ = new ImageBox(ImageFrame);
  frameLayout->addWidget(ImageBox_);
  row->addWidget(ImageFrame);

  auto* buttons = new QVBoxLayout;
  VideoButton_ = new QToolButton(Panel3D1);
  VideoButton_->setObjectName(QStringLiteral("VideoButton"));
  VideoButton_->setToolTip(VideoButtonName(VideoFace::VideoOn));
  VideoButton_->setAutoRaise(true);
  // The icon size follows the picture; otherwise the style's default size would scale it down or
  // leave it in a larger space.
  VideoButton_->setIconSize(VideoButtonPicture(VideoFace::VideoOn).size());
  VideoButton_->setIcon(videoFaces_[FaceIndex(VideoFace::VideoOn)]);
  VideoButton_->setAccessibleName(VideoButtonName(VideoFace::VideoOn));
  // Capture cannot be switched from this button until setVideoButtonEnabled(true) is called.
  VideoButton_->setEnabled(false);
  connect(VideoButton_, &QToolButton::clicked, this, [this] { station_.toggleCapture(); });
  SnapshotButton_ = new QToolButton(Panel3D1);
  SnapshotButton_->setObjectName(QStringLiteral("SnapshotButton"));
  SnapshotButton_->setAutoRaise(true);
  SnapshotButton_->setIconSize(SnapshotButtonPicture(SnapshotFace::SnapshotUp).size());
  SnapshotButton_->setIcon(snapshotFaces_[FaceIndex(SnapshotFace::SnapshotUp)]);
  SnapshotButton_->setAccessibleName(QStringLiteral("Take a snapshot"));
  SnapshotButton_->setToolTip(QStringLiteral("Take a picture now"));
  connect(SnapshotButton_, &QToolButton::clicked, this, [this] { station_.captureNow(); });
  buttons->addWidget(VideoButton_);
  buttons->addWidget(SnapshotButton_);
  buttons->addStretch();
  row->addLayout(buttons);
  layout->addWidget(Panel3D1);

  stbStatus_ = new QLabel(central);
  stbStatus_->setObjectName(QStringLiteral("stbStatus"));
  stbStatus_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The Ignored policy below makes the layout disregard the width of the text, so this minimum is
  // what keeps the line from collapsing.
  stbStatus_->setMinimumWidth(ImageBox::kWidth + 64);
  // A long status (a failure naming a path) must not widen the window: the line is as wide as
  // the window and clips.
  stbStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(stbStatus_);
  stbProblems_ = new QLabel(central);
  stbProblems_->setObjectName(QStringLiteral("stbProblems"));
  stbProblems_->setAccessibleName(QStringLiteral("Problems"));
  stbProblems_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Unlike the status line, which clips, a long summary wraps and grows downwards.
  stbProblems_->setWordWrap(true);
  stbProblems_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  stbProblems_->hide();
  layout->addWidget(stbProblems_);

  cmdClickVid_ = new QPushButton(central);
  cmdClickVid_->setObjectName(QStringLiteral("cmdClickVid"));
  cmdClickVid_->hide();
  // The hidden buttons are for the tray and tests; the keyboard must not stop on them.
  cmdClickVid_->setFocusPolicy(Qt::NoFocus);
  cmdClickVid_->setAccessibleName(QStringLiteral("Switch capture"));
  connect(cmdClickVid_, &QPushButton::clicked, this, [this] { station_.toggleCapture(); });
  cmdClickOptions_ = new QPushButton(central);
  cmdClickOptions_->setObjectName(QStringLiteral("cmdClickOptions"));
  cmdClickOptions_->hide();
  cmdClickOptions_->setFocusPolicy(Qt::NoFocus);
  cmdClickOptions_->setAccessibleName(QStringLiteral("Open options"));
  connect(cmdClickOptions_, &QPushButton::clicked, this, &VideoCap::OpenOptions);

  setCentralWidget(central);
  // Pins the central widget to the size its layout asks for. The user cannot stretch it, and it
  // follows by itself when stbProblems_ appears or disappears.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Builds the menu bar from a table. Captions are translated once, here, so a translator has to be
// installed before the window is constructed. Each action gets its row's name as object name, by
// which it can be found later.
void VideoCap::buildMenus() {
  struct Menu {
    const char* name;
    const char* caption;
    std::initializer_list<MenuItem> items;
  };
  // QT_TRANSLATE_NOOP only marks a caption for the catalogues; the lookup happens in the loop
  // below and must use the same "VideoCap" context. The item lists refer to arrays that live as
  // long as this table, so no Menu may be kept beyond this function.
  const Menu menus[] = {
      {"Menu_File",
       QT_TRANSLATE_NOOP("VideoCap", "&File"),
       {{"Menu_Hide", QT_TRANSLATE_NOOP("VideoCap", "&Hide"), &VideoCap::Menu_Hide},
        {"Menu_FileDash1", nullptr, nullptr},
        {"Menu_Close", QT_TRANSLATE_NOOP("VideoCap", "E&xit"), &VideoCap::unloadMainWindow}}},
      {"Menu_Settings",
       QT_TRANSLATE_NOOP("VideoCap", "&Settings"),
       {{"mnuOptions", QT_TRANSLATE_NOOP("VideoCap", "&Options..."), &VideoCap::OpenOptions}}},
      {"HelpMenu",
       QT_TRANSLATE_NOOP("VideoCap", "&Help"),
       {{"HelpTopicContents", QT_TRANSLATE_NOOP("VideoCap", "&Contents..."), &VideoCap::OpenHelp},
        {"HelpTopicSearch", QT_TRANSLATE_NOOP("VideoCap", "&Search For Help On..."),
         &VideoCap::OpenHelp},
        {"Menu_HelpDash1", nullptr, nullptr},
        {"Menu_HelpDebug", QT_TRANSLATE_NOOP("VideoCap", "Debug Window"),
         &VideoCap::OpenDebugWindow},
        {"Menu_HelpDash2", nullptr, nullptr},
        {"WebMenu", QT_TRANSLATE_NOOP("VideoCap", "Halvern on the Web"), nullptr},
        {"AboutMenuItem", QT_TRANSLATE_NOOP("VideoCap", "&About Vantelo..."),
         &VideoCap::OpenAbout}}},
  };
  for (const Menu& menu : menus) {
    QMenu* m = menuBar()->addMenu(QCoreApplication::translate("VideoCap", menu.caption));
    m->setObjectName(QString::fromLatin1(menu.name));
    for (const MenuItem& item : menu.items) {
      QAction* action = item.caption != nullptr
                            ? m->addAction(QCoreApplication::translate("VideoCap", item.caption))
                            : m->addSeparator();
      action->setObjectName(QString::fromLatin1(item.name));
      if (item.action != nullptr) {
        connect(action, &QAction::triggered, this, item.action);
      }
    }
  }
  // Relies on the table row named "WebMenu": if that name changes, the lookup gives null and the
  // next lines dereference it.
  QAction* web = findChild<QAction*>(QStringLiteral("WebMenu"));
  // A build without the maker's address keeps the reserved placeholder, which leads nowhere.
  web->setVisible(!IsPlaceholderAddress(MakerHelpPage()));
  connect(web, &QAction::triggered, this,
          [this] { OpenDocument(context().shell, MakerHelpPage()); });
}

bool VideoCap::load() {
  if (!station_.start()) {
    return false;
  }
  // A first start with the cycle off says nothing else: the line says where the pictures go,
  // in the window only, until the station's first status.
  if (station_.state().StatusText.isEmpty()) {
    // Writes to the label directly, so StatusText stays empty and statusText() does not report
    // this line to the tray.
    stbStatus_->setText(
        QStringLiteral(" Pictures are saved to %1").arg(PicturePath(station_.settings())));
  }
  return true;
}

void VideoCap::unload() {
  // The station hides this window when its shutdown is over.
  station_.stop();
}

void VideoCap::closeEvent(QCloseEvent* event) {
  // The station's shutdown comes before the event is accepted; accepting it then lets Qt close the
  // window.
  unload();
  event->accept();
}

void VideoCap::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Without a notification area the minimise stays an ordinary one: a hidden window could not
  // be brought back. The window system may report a minimise late, once the window is already
  // behind the tray; there is nothing left to hide then.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
      trayAvailable()) {
    // Restoring from the tray must show the window at its normal size.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Clearing the minimised flag above causes another state change, but isMinimized() is false by
    // then, so this is not entered a second time.
    Menu_Hide();
  }
}

// Hides the window only when a tray icon can bring it back. In the other case showMinimized()
// leads to changeEvent(), where the same trayAvailable() test keeps the window from being hidden
// after all.
void VideoCap::Menu_Hide() {
  if (!trayAvailable()) {
    showMinimized();
    SetStatus(context(),
              QStringLiteral(" No notification area on this desktop: minimised instead"));
    return;
  }
  hide();
  loadTray();
}

void VideoCap::startInTray() {
  if (trayAvailable()) {
    loadTray();
  } else {
    showMinimized();
  }
}

std::unique_ptr<TrayIconBackend> VideoCap::makeTrayBackend() const {
  return parts_.trayBackend ? parts_.trayBackend() : std::make_unique<QtTrayIconBackend>();
}

// Only a backend can tell whether there is a notification area, so one is made at the first
// question and kept. loadTray() moves it into the tray window, and the next question after that
// makes a new one.
bool VideoCap::trayAvailable() {
  if (nextTrayBackend_ == nullptr) {
    nextTrayBackend_ = makeTrayBackend();
  }
  return nextTrayBackend_->available();
}

void VideoCap::OpenOptions() {
  station_.applyOptions([this](StationContext& ctx, SettingsStore& store) {
    // Without a dialog the callback does nothing, though applyOptions() has still been called.
    if (parts_.optionsDialog) {
      parts_.optionsDialog(*this, ctx, store);
    }
  });
}

void VideoCap::OpenHelp() {
  // Both the Contents and the Search entry of the help menu end up here.
  OpenDocument(context().shell, HelpFilePath(context()));
}

void VideoCap::OpenDebugWindow() {
  // When the station refuses the debug lines, no window is opened.
  if (!station_.startDebugLines()) {
    return;
  }
  // Null means never opened or destroyed since; a debug window that is merely hidden is shown
  // again with its lines.
  if (debug_ == nullptr) {
    debug_ = new frmDebug(context().state.DebugMode);
  }
  debug_->show();
}

void VideoCap::OpenAbout() {
  if (about_ == nullptr) {
    about_ = new frmAbout(this);
  }
  about_->show();
  // An about window that is already open may lie behind others, and show() alone would not bring
  // it forward.
  about_->raise();
}

void VideoCap::setStatusCaption(const QString& text) {
  stbStatus_->setText(text);
}

void VideoCap::centerMainWindow() {
  // The size must be settled first, or the window would be centred by its old measurements.
  adjustSize();
  CenterForm(*this);
}

// Icon, announced name and tooltip change together, so that what is seen and what a screen reader
// says agree.
void VideoCap::setVideoButtonFace(VideoFace face) {
  VideoButton_->setIcon(videoFaces_[FaceIndex(face)]);
  VideoButton_->setAccessibleName(VideoButtonName(face));
  VideoButton_->setToolTip(VideoButtonName(face));
  // The capture window exists by the time the cycle can be switched: show its surface.
  ImageBox_->setCaptureWindow(station_.state().CaptureWindowHandle);
}

void VideoCap::setVideoButtonEnabled(bool enabled) {
  VideoButton_->setEnabled(enabled);
}

void VideoCap::setSnapshotButtonFace(SnapshotFace face) {
  SnapshotButton_->setIcon(snapshotFaces_[FaceIndex(face)]);
  // Makes the face readable from the widget as a number, which the icon alone does not offer.
  SnapshotButton_->setProperty("face", static_cast<int>(face));
}

void VideoCap::setSnapshotButtonEnabled(bool enabled) {
  SnapshotButton_->setEnabled(enabled);
}

void VideoCap::loadTray() {
  // May be called repeatedly: a loaded tray window is kept, while one that has been unloaded
  // counts as none and is replaced.
  if (tray_ != nullptr && tray_->isLoaded()) {
    return;
  }
  // Uses the backend that trayAvailable() has already asked, if there is one; the move leaves
  // nextTrayBackend_ null for the next round.
  tray_ = new frmTray(*this, context().messages,
                      nextTrayBackend_ ? std::move(nextTrayBackend_) : makeTrayBackend());
}

void VideoCap::unloadTray() {
  if (tray_ != nullptr && tray_->isLoaded()) {
    tray_->unload();
  }
}

void VideoCap::refreshTray() {
  // During start-up the window is hidden only because the program entry has not shown it yet;
  // the tray follows the program entry's choice instead of appearing on its own.
  if (station_.starting() && tray_ == nullptr) {
    return;
  }
  // After this call tray_ points to a loaded window, so the next line needs no null test.
  loadTray();
  tray_->cmdRemoteStatus();
}

void VideoCap::showSplashModal() {
  SplashScreen splash(parts_.splashDuration, this);
  CenterForm(splash);
  // exec() runs its own event loop and returns once the splash closes, so the splash can live on
  // the stack while other events are still handled.
  splash.exec();
}

void VideoCap::showWebServer(StationWebServer* web) {
  // The old view holds a reference to its server, so it goes before anything else; with a null
  // server no view remains.
  webserv_.reset();
  if (web != nullptr) {
    webserv_ = std::make_unique<Webserv>(*web);
  }
}

void VideoCap::addDebugLine(const QString& line) {
  // A line that arrives while there is no debug window creates and shows one, so it is not lost.
  if (debug_ == nullptr) {
    debug_ = new frmDebug(context().state.DebugMode);
    debug_->show();
  }
  debug_->addLine(line);
}

int VideoCap::debugLineCount() const {
  return debug_ != nullptr ? debug_->lineCount() : 0;
}

void VideoCap::clearDebugList() {
  if (debug_ != nullptr) {
    debug_->clearLines();
  }
}

int16_t VideoCap::capturePaused() const {
  return station_.state().CapturePaused ? int16_t{1} : int16_t{0};
}

QString VideoCap::statusText() const {
  return station_.state().StatusText;
}

QString VideoCap::problemsText() const {
  return station_.state().Problems.summary();
}

void VideoCap::showProblems(const QString& summary) {
  stbProblems_->setText(summary);
  // An empty summary takes the line out of the layout, and the window shrinks again.
  stbProblems_->setVisible(!summary.isEmpty());
  // Only updates a tray window that is loaded; unlike refreshTray(), it does not bring one up.
  if (tray_ != nullptr && tray_->isLoaded()) {
    tray_->cmdRemoteStatus();
  }
}

void VideoCap::pressClickVid() {
  // click() works on a hidden button. Nothing here disables cmdClickVid_, so the tray can switch
  // capture even while VideoButton_ is disabled.
  cmdClickVid_->click();
}

void VideoCap::showMainWindow() {
  // showNormal() undoes both hiding and minimising; only a visible window can then be raised and
  // given the focus.
  showNormal();
  raise();
  activateWindow();
}

void VideoCap::centerForm(QWidget& window) {
  CenterForm(window);
}

} // namespace vantelo
