#include "tray/tray_window.h"

#include "interfaces/message_box.h"
#include "tray/main_window_link.h"
#include "tray/qt_tray_icon_backend.h"
#include "tray/tray_about_box.h"
#include "tray/tray_icons.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

namespace vantelo {
namespace {

constexpr qsizetype kTipCharacters = NotifyIconData::kTipBytes - 1;

/// The picture index of a state: 0 capturing, 1 paused.
int16_t pictureIndex(bool paused) {
  return paused ? int16_t{1} : int16_t{0};
}

/// The tip field holds 63 characters; a cut never splits a character in two.
QString cutToTip(const QString& text) {
  QString tip = text.left(kTipCharacters);
  if (!tip.isEmpty() && tip.back().isHighSurrogate()) {
    tip.chop(1);
  }
  return tip;
}

QAction* addItem(QMenu& menu, const char* name, const QString& caption) {
  QAction* action = menu.addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

void addSeparator(QMenu& menu, const char* name) {
  menu.addSeparator()->setObjectName(QString::fromLatin1(name));
}

} // namespace

QString TrayWindow::defaultTooltip(bool paused) {
  return paused ? tr("Vantelo is paused") : tr("Vantelo is capturing images");
}

TrayWindow::TrayWindow(MainWindowLink& mainWindow, MessageBox& messages,
                       std::unique_ptr<TrayIconBackend> backend)
    : mainWindow_(mainWindow), messages_(messages),
      backend_(backend ? std::move(backend) : std::make_unique<QtTrayIconBackend>()),
      menu_(std::make_unique<QMenu>(tr("Tray Menu"))) {
  setObjectName(QStringLiteral("frmTray"));
  menu_->setObjectName(QStringLiteral("mnuTray"));
  connect(addItem(*menu_, "mnuTrayRestore", tr("&Restore Vantelo")), &QAction::triggered, this,
          &TrayWindow::onRestore);
  pauseResumeAction_ = addItem(*menu_, "mnuPauseResume", tr("&Pause Capture"));
  connect(pauseResumeAction_, &QAction::triggered, this, &TrayWindow::onPauseResume);
  addSeparator(*menu_, "mnuTrayDash");
  aboutAction_ = addItem(*menu_, "mnuTrayAbout", tr("A&bout Vantelo..."));
  connect(aboutAction_, &QAction::triggered, this, &TrayWindow::onAbout);
  addSeparator(*menu_, "mnuTraySep2");
  connect(addItem(*menu_, "mnuTrayExit", tr("E&xit")), &QAction::triggered, this,
          &TrayWindow::onExit);
  menu_->setDefaultAction(aboutAction_);
  // The popup does not block, so the handling of the right click ends when the menu closes.
  connect(menu_.get(), &QMenu::aboutToHide, this, [this] { busy_ = false; });

  backend_->setMouseHandler(
      [this](int message, QPoint position) { mouseMessage(message, position); });

  addIcon(mainWindow_.capturePaused());
  refresh();
}

TrayWindow::~TrayWindow() {
  if (loaded_) {
    loaded_ = false;
    backend_->notify(NotifyCommand::Delete, record_);
  }
}

void TrayWindow::addIcon(bool paused) {
  record_.iconIndex = pictureIndex(paused);
  record_.hIcon = TrayStateIcon(record_.iconIndex);
  record_.szTip = defaultTooltip(paused);
  if (!backend_->notify(NotifyCommand::Add, record_)) {
    reportFailure(tr("Unable to add icon to system tray!"));
  }
}

// A desktop without a notification area refuses every command, and the refresh runs at every
// status change: a box each time would pile up on an unattended station. One line on standard
// error says it instead; a notification area that exists and still refuses gets its box.
void TrayWindow::reportFailure(const QString& message) {
  if (backend_->available()) {
    messages_.show(message, MessageButtons::OkCancel);
    return;
  }
  if (!missingTrayReported_) {
    missingTrayReported_ = true;
    qWarning().noquote() << "Vantelo: this desktop has no notification area:" << message;
  }
}

void TrayWindow::refresh() {
  const bool paused = mainWindow_.capturePaused();
  if (shownPaused_ != paused) {
    shownPaused_ = paused;
    pauseResumeAction_->setText(paused ? tr("&Resume Capture") : tr("&Pause Capture"));
    record_.iconIndex = pictureIndex(paused);
    record_.hIcon = TrayStateIcon(record_.iconIndex);
  }
  const QString status = mainWindow_.statusText();
  record_.szTip = cutToTip(status.isEmpty() ? defaultTooltip(paused) : status);
  // The status is cut to the icon's classic tip length; the problems that last are not, or the
  // reason would be lost.
  if (const QString problems = mainWindow_.problemsText(); !problems.isEmpty()) {
    record_.szTip += QLatin1Char('\n') + problems;
  }
  if (!backend_->notify(NotifyCommand::Modify, record_)) {
    reportFailure(tr("Unable to update Vantelo system tray icon!"));
  }
}

void TrayWindow::mouseMessage(int message, QPoint position) {
  if (busy_ || !loaded_) {
    return;
  }
  switch (message) {
  case kMouseLeftDoubleClick:
    onRestore();
    break;
  case kMouseRightButtonUp:
    busy_ = true;
    menu_->setDefaultAction(aboutAction_);
    menu_->popup(position);
    busy_ = menu_->isVisible();
    break;
  default:
    break;
  }
}

void TrayWindow::unload() {
  if (!loaded_) {
    return;
  }
  loaded_ = false;
  menu_->hide();
  if (!backend_->notify(NotifyCommand::Delete, record_)) {
    reportFailure(tr("Unable to delete icon from system tray!"));
  }
  deleteLater();
}

void TrayWindow::onRestore() {
  mainWindow_.showMainWindow();
  unload();
}

void TrayWindow::onPauseResume() {
  shownPaused_.reset(); // the icon and the caption are drawn again, whatever they showed
  refresh();
  mainWindow_.pressCaptureSwitch();
}

void TrayWindow::onAbout() {
  if (!aboutForm_) {
    aboutForm_ = new TrayAboutBox();
    mainWindow_.centerForm(*aboutForm_);
  }
  aboutForm_->show();
  aboutForm_->raise();
  aboutForm_->activateWindow();
}

void TrayWindow::onExit() {
  mainWindow_.unloadMainWindow();
  unload();
}

} // namespace vantelo
