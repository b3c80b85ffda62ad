#include "windows/webserv.h"

#include "webserver/local_files.h"
#include "webserver/request_rules.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTcpServer>
#include <QVBoxLayout>

#include <cerrno>

namespace vantelo {

namespace {

const QString kInvalidHomeDirectory = QStringLiteral("Please specify a valid home directory.");
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 32767;
constexpr int32_t kFirstUnprivilegedPort = 1024;

// Whether the system refuses this port for lack of rights (a port below 1024 without the
// capability to bind it) rather than for being taken. A probe of its own, since the listener
// reports only the failure's description.
bool needsRights(quint16 port) {
  QTcpServer probe;
  return !probe.listen(QHostAddress::Any, port) &&
         probe.serverError() == QAbstractSocket::SocketAccessError;
}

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
      IPDaemon1_(limits), handler_(
                              IPDaemon1_, log_, [this] { return tHomeDir_->text(); },
                              [this] { return tHostName_->text(); }) {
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
  connect(&log_, &AccessLog::lineAdded, lLog_, [this] { lLog_->addItem(QString()); });
  connect(&log_, &AccessLog::newestChanged, lLog_,
          [this](const QString& line) { lLog_->item(lLog_->count() - 1)->setText(line); });
  connect(&log_, &AccessLog::oldestDropped, lLog_, [this] { delete lLog_->takeItem(0); });

  bStart_->setEnabled(true);
  bStop_->setEnabled(false);
  tHostName_->setText(IPDaemon1_.LocalHost());
  tHomeDir_->setText(homeDirectoryFromImagePath(targetDirectoryOfImage));
  StartWebServer();
}

Webserv::~Webserv() {
  StopWebServer();
}

void Webserv::StartWebServer() {
  // An empty text would otherwise turn into the root of the file system.
  if (tHomeDir_->text().isEmpty()) {
    messageBox_.show(kInvalidHomeDirectory);
    return;
  }
  tHomeDir_->setText(withoutTrailingSeparators(tHomeDir_->text()));
  const PathAttributes home = readAttributes(QFile::encodeName(tHomeDir_->text()));
  // Only a missing directory asks for a valid one; a denied access or a file on the way is
  // shown as the system describes it.
  if (home.error != 0 && home.error != ENOENT) {
    messageBox_.show(QString::fromLocal8Bit(describeError(home.error)));
    return;
  }
  if (!home.isDirectory) {
    messageBox_.show(kInvalidHomeDirectory);
    return;
  }
  // A cast would turn "-1" into 65535, and 0 into a port the system picks that nobody could
  // find.
  if (port_ < kLowestPort || port_ > kHighestPort) {
    messageBox_.show(QStringLiteral("The web server port %1 cannot be used; choose a port from "
                                    "%2 to %3 in the options or the settings file.")
                         .arg(port_)
                         .arg(kLowestPort)
                         .arg(kHighestPort));
    return;
  }
  const auto port = static_cast<quint16>(port_);
  IPDaemon1_.setLocalPort(port);
  if (const QString failure = IPDaemon1_.setListening(true); !failure.isEmpty()) {
    // "The address is protected" alone does not tell a user what to do.
    messageBox_.show(port_ < kFirstUnprivilegedPort && needsRights(port)
                         ? QStringLiteral("Port %1 needs administrator rights; choose a port "
                                          "above 1023 in the options or the settings file")
                               .arg(port_)
                         : failure);
    return;
  }
  bStart_->setEnabled(false);
  bStop_->setEnabled(true);
}

void Webserv::StopWebServer() {
  IPDaemon1_.setListening(false);
  bStart_->setEnabled(true);
  bStop_->setEnabled(false);
}

bool Webserv::isListening() const {
  return IPDaemon1_.Listening();
}

quint16 Webserv::listeningPort() const {
  return IPDaemon1_.LocalPort();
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
