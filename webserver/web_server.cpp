#include "webserver/web_server.h"

#include "webserver/local_files.h"
#include "webserver/request_rules.h"

#include <QFile>
#include <QTcpServer>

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

} // namespace

WebServer::WebServer(const ListenerLimits& limits)
    : listener_(limits),
      handler_(
          listener_, log_, [this] { return homeDirectory_; }, [this] { return hostName_; }) {}

WebServer::~WebServer() {
  stop();
}

QString WebServer::localHostName() const {
  return listener_.localHost();
}

QString WebServer::start(int32_t port) {
  // An empty text would otherwise turn into the root of the file system.
  if (homeDirectory_.isEmpty()) {
    return kInvalidHomeDirectory;
  }
  homeDirectory_ = withoutTrailingSeparators(homeDirectory_);
  const PathAttributes home = readAttributes(QFile::encodeName(homeDirectory_));
  // Only a missing directory asks for a valid one; a denied access or a file on the way is
  // shown as the system describes it.
  if (home.error != 0 && home.error != ENOENT) {
    return QString::fromLocal8Bit(describeError(home.error));
  }
  if (!home.isDirectory) {
    return kInvalidHomeDirectory;
  }
  // A cast would turn "-1" into 65535, and 0 into a port the system picks that nobody could
  // find.
  if (port < kLowestPort || port > kHighestPort) {
    return QStringLiteral("The web server port %1 cannot be used; choose a port from %2 to %3 in "
                          "the options or the settings file.")
        .arg(port)
        .arg(kLowestPort)
        .arg(kHighestPort);
  }
  const auto localPort = static_cast<quint16>(port);
  listener_.setLocalPort(localPort);
  if (const QString failure = listener_.setListening(true); !failure.isEmpty()) {
    // "The address is protected" alone does not tell a user what to do.
    return port < kFirstUnprivilegedPort && needsRights(localPort)
               ? QStringLiteral("Port %1 needs administrator rights; choose a port above 1023 "
                                "in the options or the settings file")
                     .arg(port)
               : failure;
  }
  return {};
}

void WebServer::stop() {
  listener_.setListening(false);
}

bool WebServer::isListening() const {
  return listener_.isListening();
}

quint16 WebServer::listeningPort() const {
  return listener_.localPort();
}

} // namespace vantelo
