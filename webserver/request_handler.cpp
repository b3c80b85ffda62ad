#include "webserver/request_handler.h"

#include "webserver/access_log.h"
#include "webserver/local_files.h"
#include "webserver/request_rules.h"
#include "webserver/response_bodies.h"

#include <QDateTime>
#include <QFile>
#include <QTimerEvent>

#include <algorithm>

namespace vantelo {

namespace {

const QByteArray kRefusal = "\"..\"'s not accepted in path.";

/// How often a crowded server looks for connections that took too long over their request.
constexpr std::chrono::milliseconds kLongestSweepInterval{1000};

int msec(std::chrono::milliseconds duration) {
  return static_cast<int>(duration.count());
}

} // namespace

RequestHandler::RequestHandler(TcpListener& listener, AccessLog& log, TextSource homeDir,
                               TextSource hostName, QObject* parent)
    : QObject(parent), listener_(listener), log_(log), homeDir_(std::move(homeDir)),
      hostName_(std::move(hostName)),
      Connections(static_cast<std::size_t>(listener.limits().maxConnections) + 1) {
  connect(&listener_, &TcpListener::Connected, this, &RequestHandler::onConnected);
  connect(&listener_, &TcpListener::DataIn, this, &RequestHandler::onDataIn);
  connect(&listener_, &TcpListener::ReadyToSend, this, &RequestHandler::resume);
  connect(&listener_, &TcpListener::Disconnected, this, &RequestHandler::onDisconnected);
}

const QString& RequestHandler::logTimestamp() {
  // Connections arriving within one second share its text; formatting a local date is the
  // dearest step of accepting a connection.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  if (now != stampSecond_) {
    stampSecond_ = now;
    stamp_ = QLatin1Char('[') +
             QDateTime::fromSecsSinceEpoch(now).toString(u"MM-dd-yyyy HH:mm:ss") + QLatin1Char(']');
  }
  return stamp_;
}

const ConnectionSlot& RequestHandler::slot(int connectionId) const {
  return Connections.at(static_cast<std::size_t>(connectionId));
}

ConnectionSlot* RequestHandler::slotOf(ConnectionRef connection) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  return s.serial == connection.serial ? &s : nullptr;
}

void RequestHandler::timerEvent(QTimerEvent* event) {
  if (event->timerId() == crowdedSweep_.timerId()) {
    cutSlowRequests();
    return;
  }
  const auto expired = std::find_if(Connections.begin(), Connections.end(), [&](const auto& s) {
    return s.requestTimer.timerId() == event->timerId();
  });
  if (expired == Connections.end()) {
    QObject::timerEvent(event);
    return;
  }
  expired->requestTimer.stop();
  const int id = static_cast<int>(expired - Connections.begin());
  listener_.setConnected({id, expired->serial}, false);
}

void RequestHandler::cutSlowRequests() {
  const ListenerLimits& limits = listener_.limits();
  if (listener_.connectionCount() <= limits.crowdedAbove) {
    crowdedSweep_.stop();
    return;
  }
  for (std::size_t id = 1; id < Connections.size(); ++id) {
    ConnectionSlot& s = Connections[id];
    const bool requesting = s.State == SlotState::RequestLine || s.State == SlotState::Headers;
    if (requesting && s.sinceConnected.elapsed() >= limits.crowdedRequestTimeout.count()) {
      s.requestTimer.stop();
      listener_.setConnected({static_cast<int>(id), s.serial}, false);
    }
  }
}

void RequestHandler::onConnected(ConnectionRef connection) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  log_.addLine();
  log_.AppendLog(listener_.RemoteHost(connection));
  log_.AppendLog(logTimestamp());
  listener_.setEOL(connection, "\r\n");
  s.State = SlotState::RequestLine;
  s.serial = connection.serial;
  s.Method.clear();
  s.Path.clear();
  s.response.reset();
  s.sinceConnected.start();
  const ListenerLimits& limits = listener_.limits();
  s.requestTimer.start(msec(limits.requestTimeout), this);
  if (listener_.connectionCount() > limits.crowdedAbove && !crowdedSweep_.isActive()) {
    crowdedSweep_.start(msec(std::min(kLongestSweepInterval, limits.crowdedRequestTimeout / 4)),
                        this);
  }
}

void RequestHandler::onDataIn(ConnectionRef connection, const QByteArray& text, bool /*eol*/) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr) {
    return;
  }
  switch (s->State) {
  case SlotState::RequestLine: {
    RequestLine request = parseRequestLine(text);
    s->Method = std::move(request.Method);
    s->Path = std::move(request.Path);
    s->State = SlotState::Headers;
    log_.AppendLog(QLatin1Char('"') + QString::fromUtf8(s->Method + ' ' + s->Path) +
                   QLatin1Char('"'));
    break;
  }
  case SlotState::Headers:
    if (text.isEmpty()) {
      s->State = SlotState::Done;
      s->requestTimer.stop();
      ProcessRequest(connection);
    }
    break;
  case SlotState::Done:
  case SlotState::Idle:
    break;
  }
}

void RequestHandler::onDisconnected(ConnectionRef connection) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr) {
    return;
  }
  s->State = SlotState::Idle;
  s->Method.clear();
  s->Path.clear();
  s->requestTimer.stop();
  // Nothing more can reach the client; what the response holds (an open file) goes now.
  s->response.reset();
}

void RequestHandler::ProcessRequest(ConnectionRef connection) {
  ConnectionSlot* s = slotOf(connection);
  s->response = std::make_unique<Response>(listener_, connection, responseFor(s->Path));
  resume(connection);
}

std::unique_ptr<ResponseBody> RequestHandler::responseFor(const QByteArray& path) {
  if (isRefusedPath(path)) {
    return serverErrorResponse(kRefusal);
  }
  const QByteArray home = QFile::encodeName(homeDir_());
  const QByteArray local = localPathFor(home, path);
  const ResolvedPath resolved = resolveInside(home, local);
  const PathAttributes attributes =
      resolved.error != 0 ? PathAttributes{false, resolved.error} : readAttributes(resolved.path);
  if (attributes.error != 0) {
    return serverErrorResponse(describeError(attributes.error));
  }
  if (attributes.isDirectory && !path.endsWith('/')) {
    return std::make_unique<FixedLines>(
        std::initializer_list<QByteArray>{"HTTP/1.0 302 Found",
                                          "Location: http://" + hostName_().toUtf8() + path + '/',
                                          {},
                                          "Document moved."});
  }
  if (!attributes.isDirectory) {
    return std::make_unique<FileBody>(resolved.path, contentTypeFor(local));
  }
  auto [reader, openError] = DirectoryReader::open(resolved.path);
  if (!reader && openError == EACCES) {
    return serverErrorResponse(describeError(openError));
  }
  // Nothing of the index has gone out while the directory cannot be opened.
  if (!reader) {
    return IndexBody::failure(openError);
  }
  return std::make_unique<IndexBody>(std::move(*reader), resolved.path, path);
}

void RequestHandler::resume(ConnectionRef connection) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr || !s->response) {
    return;
  }
  switch (s->response->resume()) {
  case Response::Progress::WaitingForRoom:
    break;
  case Response::Progress::Yielded:
    QMetaObject::invokeMethod(
        this, [this, connection] { resume(connection); }, Qt::QueuedConnection);
    break;
  case Response::Progress::Finished:
    s->response.reset();
    break;
  }
}

} // namespace vantelo
