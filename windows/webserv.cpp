/*
 * Lets a user's edits and button presses act on the station's web server and mirrors its access
 * log in a list. The constructor first copies the server's present values into the widgets and
 * then connects the signals, after which changes flow by themselves. Starting can alter the home
 * directory and can fail, so both the field and the buttons are read back from the server
 * afterwards.
 */
#include "windows/webserv.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vantelo {

namespace {

// Returns the same pointer with its own type, so a QLineEdit stays a QLineEdit in the member it
// initialises.
template <typename Control> Control* named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

} // namespace

// The server is held by reference and used by the slots and lambdas, so it must outlive this
// widget. The controls are children of the widget, and Qt deletes them with it.
Webserv::Webserv(StationWebServer& web, QWidget* parent)
    : QWidget(parent), tHostName_(named(new QLineEdit(this), "tHostName")),
      tHomeDir_(named(new QLineEdit(this), "tHomeDir")),
      bStart_(named(new QPushButton(tr("Start Server"), this), "bStart")),
      bStop_(named(new QPushButton(tr("Stop Server"), this), "bStop")),
      lLog_(named(new QListWidget(this), "lLog")), web_(web) {
  setObjectName(QStringLiteral("Webserv"));
  setWindowTitle(tr("Web Server Demo"));

  auto* fields = new QFormLayout;
  fields->addRow(tr("Server Name:"), tHostName_);
  fields->addRow(tr("Home Directory:"), tHomeDir_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bStart_);
  buttons->addWidget(bStop_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(tr("Access Log:"), this));
  layout->addWidget(lLog_);

  WebServer& server = web_.server();
  tHostName_->setText(server.localHostName());
  tHomeDir_->setText(server.homeDirectory());
  // Lines logged before this widget existed come from here; later ones arrive through the signals
  // connected below.
  for (const QString& line : server.accessLog().lines()) {
    lLog_->addItem(line);
  }
  showButtons();

  connect(bStart_, &QPushButton::clicked, this, &Webserv::StartWebServer);
  connect(bStop_, &QPushButton::clicked, this, &Webserv::StopWebServer);
  // The core serves what the fields say at each request, edits included.
  connect(tHomeDir_, &QLineEdit::textChanged, this,
          [this](const QString& text) { web_.server().setHomeDirectory(text); });
  connect(tHostName_, &QLineEdit::textChanged, this,
          [this](const QString& text) { web_.server().setHostName(text); });
  const AccessLog& log = server.accessLog();
  connect(&log, &AccessLog::lineAdded, lLog_, [this] { lLog_->addItem(QString()); });
  // Rewrites the last row, so lineAdded has to have appended one before; on an empty list item()
  // would give null.
  connect(&log, &AccessLog::newestChanged, lLog_,
          [this](const QString& line) { lLog_->item(lLog_->count() - 1)->setText(line); });
  // Dropping row 0 whenever the log drops its oldest line keeps rows and log lines in step.
  connect(&log, &AccessLog::oldestDropped, lLog_, [this] { delete lLog_->takeItem(0); });
}

void Webserv::StartWebServer() {
  // A refusal has been shown; the buttons say whether the server listens.
  static_cast<void>(web_.start());
  // The start rules may have tidied the home directory, even when it then failed.
  tHomeDir_->setText(web_.server().homeDirectory());
  showButtons();
}

void Webserv::StopWebServer() {
  web_.stop();
  showButtons();
}

// Exactly one of the two buttons is enabled, according to what the server reports and not to which
// button was pressed.
void Webserv::showButtons() {
  const bool listening = web_.server().isListening();
  bStart_->setEnabled(!listening);
  bStop_->setEnabled(listening);
}

bool Webserv::isListening() const {
  return web_.server().isListening();
}

quint16 Webserv::listeningPort() const {
  return web_.server().listeningPort();
}

void Webserv::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A minimised window has no useful size to fit the list to, so the list keeps its geometry.
  if (isMinimized()) {
    return;
  }
  const QRect log = lLog_->geometry();
  const int width = event->size().width() - 2 * log.left();
  // The left margin serves as the bottom margin too: at left 10 and top 120, a height of 300
  // leaves 170, while a height of 100 gives -30 and the list keeps its old height.
  const int height = event->size().height() - log.top() - log.left();
  lLog_->resize(width > 0 ? width : log.width(), height > 0 ? height : log.height());
}

} // namespace vantelo
