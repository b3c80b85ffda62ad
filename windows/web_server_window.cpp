/*
 * Ties a form to the station's web server in both directions. Edits in the two fields are written
 * to the server at once, and the buttons start and stop it. The access log reports its changes by
 * signals, which the list repeats row by row after copying the existing lines. No listening state
 * is kept here: it is asked of the server each time, so the buttons are refreshed after each start
 * or stop.
 */
#include "windows/web_server_window.h"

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

// Names a control and hands it back, so that the initialiser list can create, name and store it in
// one expression.
template <typename Control> Control* named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

} // namespace

WebServerWindow::WebServerWindow(StationWebServer& web, QWidget* parent)
    : QWidget(parent), hostNameBox_(named(new QLineEdit(this), "tHostName")),
      homeDirectoryBox_(named(new QLineEdit(this), "tHomeDir")),
      startButton_(named(new QPushButton(tr("Start Server"), this), "bStart")),
      stopButton_(named(new QPushButton(tr("Stop Server"), this), "bStop")),
      accessLogList_(named(new QListWidget(this), "lLog")), web_(web) {
  setObjectName(QStringLiteral("Webserv"));
  setWindowTitle(tr("Web Server Demo"));

  auto* fields = new QFormLayout;
  fields->addRow(tr("Server Name:"), hostNameBox_);
  fields->addRow(tr("Home Directory:"), homeDirectoryBox_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(startButton_);
  buttons->addWidget(stopButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  auto* accessLogLabel = new QLabel(tr("Access Log:"), this);
  accessLogLabel->setBuddy(accessLogList_);
  accessLogList_->setAccessibleName(tr("Access Log"));
  layout->addWidget(accessLogLabel);
  layout->addWidget(accessLogList_);

  // The fields are filled before their signals are connected, so showing the initial values does
  // not write them back to the server.
  WebServer& server = web_.server();
  hostNameBox_->setText(server.localHostName());
  homeDirectoryBox_->setText(server.homeDirectory());
  for (const QString& line : server.accessLog().lines()) {
    accessLogList_->addItem(line);
  }
  showButtons();

  connect(startButton_, &QPushButton::clicked, this, &WebServerWindow::startServer);
  connect(stopButton_, &QPushButton::clicked, this, &WebServerWindow::stopServer);
  // The core serves what the fields say at each request, edits included.
  connect(homeDirectoryBox_, &QLineEdit::textChanged, this,
          [this](const QString& text) { web_.server().setHomeDirectory(text); });
  connect(hostNameBox_, &QLineEdit::textChanged, this,
          [this](const QString& text) { web_.server().setHostName(text); });
  const AccessLog& log = server.accessLog();
  // A new line takes two steps: this adds an empty last row, and newestChanged then fills it in.
  // The row must exist by then, since item() gives null on an empty list.
  connect(&log, &AccessLog::lineAdded, accessLogList_,
          [this] { accessLogList_->addItem(QString()); });
  connect(&log, &AccessLog::newestChanged, accessLogList_, [this](const QString& line) {
    accessLogList_->item(accessLogList_->count() - 1)->setText(line);
  });
  // takeItem() removes the row and passes its ownership to the caller, hence the delete.
  connect(&log, &AccessLog::oldestDropped, accessLogList_,
          [this] { delete accessLogList_->takeItem(0); });
}

void WebServerWindow::startServer() {
  // A refusal has been shown; the buttons say whether the server listens.
  static_cast<void>(web_.start());
  // The start rules may have tidied the home directory, even when it then failed.
  homeDirectoryBox_->setText(web_.server().homeDirectory());
  showButtons();
}

void WebServerWindow::stopServer() {
  web_.stop();
  showButtons();
}

void WebServerWindow::showButtons() {
  const bool listening = web_.server().isListening();
  startButton_->setEnabled(!listening);
  stopButton_->setEnabled(listening);
}

bool WebServerWindow::isListening() const {
  return web_.server().isListening();
}

quint16 WebServerWindow::listeningPort() const {
  return web_.server().listeningPort();
}

void WebServerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) {
    return;
  }
  const QRect log = accessLogList_->geometry();
  // Keeps the list's left margin on the right and at the bottom too. With the list at left 10, top
  // 120 in a 400 by 300 window, it becomes 380 wide and 170 high.
  const int width = event->size().width() - 2 * log.left();
  const int height = event->size().height() - log.top() - log.left();
  // A window too small for the margins gives zero or less; that dimension then keeps its present
  // value.
  accessLogList_->resize(width > 0 ? width : log.width(), height > 0 ? height : log.height());
}

} // namespace vantelo
