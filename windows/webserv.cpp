#include "windows/webserv.h"

#include "webserver/request_rules.h"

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

template <typename Control> Control* named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

} // namespace

Webserv::Webserv(const QString& targetDirectoryOfImage, int32_t webServerPort,
                 MessageBox& messageBox, const ListenerLimits& limits, QWidget* parent)
    : QWidget(parent), tHostName_(named(new QLineEdit(this), "tHostName")),
      tHomeDir_(named(new QLineEdit(this), "tHomeDir")),
      bStart_(named(new QPushButton(tr("Start Server"), this), "bStart")),
      bStop_(named(new QPushButton(tr("Stop Server"), this), "bStop")),
      lLog_(named(new QListWidget(this), "lLog")), port_(webServerPort), messageBox_(messageBox),
      server_(limits) {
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

  connect(bStart_, &QPushButton::clicked, this, &Webserv::StartWebServer);
  connect(bStop_, &QPushButton::clicked, this, &Webserv::StopWebServer);
  // The core serves what the fields say at each request, edits included.
  connect(tHomeDir_, &QLineEdit::textChanged, this,
          [this](const QString& text) { server_.setHomeDirectory(text); });
  connect(tHostName_, &QLineEdit::textChanged, this,
          [this](const QString& text) { server_.setHostName(text); });
  const AccessLog& log = server_.accessLog();
  connect(&log, &AccessLog::lineAdded, lLog_, [this] { lLog_->addItem(QString()); });
  connect(&log, &AccessLog::newestChanged, lLog_,
          [this](const QString& line) { lLog_->item(lLog_->count() - 1)->setText(line); });
  connect(&log, &AccessLog::oldestDropped, lLog_, [this] { delete lLog_->takeItem(0); });

  bStart_->setEnabled(true);
  bStop_->setEnabled(false);
  tHostName_->setText(server_.localHostName());
  tHomeDir_->setText(homeDirectoryFromImagePath(targetDirectoryOfImage));
  StartWebServer();
}

Webserv::~Webserv() {
  StopWebServer();
}

void Webserv::StartWebServer() {
  const QString failure = server_.start(port_);
  // The start rules may have tidied the home directory, even when it then failed.
  tHomeDir_->setText(server_.homeDirectory());
  if (!failure.isEmpty()) {
    messageBox_.show(failure);
    return;
  }
  bStart_->setEnabled(false);
  bStop_->setEnabled(true);
}

void Webserv::StopWebServer() {
  server_.stop();
  bStart_->setEnabled(true);
  bStop_->setEnabled(false);
}

bool Webserv::isListening() const {
  return server_.isListening();
}

quint16 Webserv::listeningPort() const {
  return server_.listeningPort();
}

void Webserv::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) {
    return;
  }
  const QRect log = lLog_->geometry();
  const int width = event->size().width() - 2 * log.left();
  const int height = event->size().height() - log.top() - log.left();
  lLog_->resize(width > 0 ? width : log.width(), height > 0 ? height : log.height());
}

} // namespace vantelo
