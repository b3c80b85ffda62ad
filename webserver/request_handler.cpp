#include "webserver/request_handler.h"

#include "webserver/access_log.h"
#include "webserver/local_files.h"
#include "webserver/request_rules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace vantelo {

namespace {

constexpr qsizetype kChunkSize = 16384;

const QByteArray kOk = "HTTP/1.0 200 OK";
const QByteArray kServerError = "HTTP/1.0 500 Server Error";
const QByteArray kRefusal = "Server Error: \"..\"'s not accepted in path.";

} // namespace

RequestHandler::RequestHandler(TcpListener& listener, AccessLog& log, TextSource homeDir,
                               TextSource hostName, QObject* parent)
    : QObject(parent), listener_(listener), log_(log), homeDir_(std::move(homeDir)),
      hostName_(std::move(hostName)),
      Connections(static_cast<std::size_t>(listener.limits().maxConnections) + 1) {
  connect(&listener_, &TcpListener::Connected, this, &RequestHandler::onConnected);
  connect(&listener_, &TcpListener::DataIn, this, &RequestHandler::onDataIn);
  connect(&listener_, &TcpListener::Disconnected, this, &RequestHandler::onDisconnected);
}

const QString& RequestHandler::logTimestamp() {
  // Connections arriving within one second share its text; formatting a local date is the
  // dearest step of accepting a connection.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  if (now != stampSecond_) {
    stampSecond_ = now;
    stamp_ = QLatin1Char('[') +
             QDateTime::fromSecsSinceEpoch(now).toString(u"MM-dd-yyyy HH:mm:ss") +
             QLatin1Char(']');
  }
  return stamp_;
}

const ConnectionSlot& RequestHandler::slot(int connectionId) const {
  return Connections.at(static_cast<std::size_t>(connectionId));
}

void RequestHandler::timerEvent(QTimerEvent* event) {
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
  s.requestTimer.start(static_cast<int>(listener_.limits().requestTimeout.count()), this);
}

void RequestHandler::onDataIn(ConnectionRef connection, const QByteArray& text, bool /*eol*/) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  if (s.serial != connection.serial) {
    return;
  }
  switch (s.State) {
  case SlotState::RequestLine: {
    RequestLine request = parseRequestLine(text);
    s.Method = std::move(request.Method);
    s.Path = std::move(request.Path);
    s.State = SlotState::Headers;
    log_.AppendLog(QLatin1Char('"') + QString::fromUtf8(s.Method + ' ' + s.Path) +
                   QLatin1Char('"'));
    break;
  }
  case SlotState::Headers:
    if (text.isEmpty()) {
      s.State = SlotState::Done;
      s.requestTimer.stop();
      ProcessRequest(connection);
    }
    break;
  case SlotState::Done:
  case SlotState::Idle:
    break;
  }
}

void RequestHandler::onDisconnected(ConnectionRef connection) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  if (s.serial != connection.serial) {
    return;
  }
  s.State = SlotState::Idle;
  s.Method.clear();
  s.Path.clear();
  s.requestTimer.stop();
}

bool RequestHandler::ProcessRequest(ConnectionRef connection) {
  const QByteArray path = currentPath(connection);
  bool alive = true;
  if (isRefusedPath(path)) {
    alive = sendLines(connection, {kServerError, {}, kRefusal});
  } else {
    const QByteArray local = localPathFor(QFile::encodeName(homeDir_()), path);
    const PathAttributes attributes = readAttributes(local);
    if (attributes.error != 0) {
      alive = sendError(connection, describeError(attributes.error));
    } else if (attributes.isDirectory && !path.endsWith('/')) {
      const QByteArray location = "Location: http://" + hostName_().toUtf8() + path + '/';
      alive = sendLines(connection, {"HTTP/1.0 302 Found", location, {}, "Document moved."});
    } else if (attributes.isDirectory) {
      alive = SendListing(connection, local);
    } else {
      alive = SendFile(connection, local);
    }
  }
  if (alive) {
    listener_.setConnected(connection, false);
  }
  return alive;
}

RequestHandler::SendOutcome RequestHandler::sendAll(ConnectionRef connection, QByteArray data) {
  QPointer<RequestHandler> alive(this);
  for (;;) {
    const int result = listener_.DataToSend(connection, data);
    if (result == 0) {
      return SendOutcome::Sent;
    }
    if (result != TcpListener::kErrorWouldBlock) {
      return SendOutcome::Failed;
    }
    data.remove(0, listener_.BytesSent(connection));
    // The buffer is full: wait until the socket drains (or anything else happens) instead of
    // spinning; every other connection is served meanwhile.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (alive.isNull()) {
      return SendOutcome::Gone;
    }
  }
}

bool RequestHandler::SendLine(ConnectionRef connection, const QByteArray& text) {
  if (sendAll(connection, text + "\r\n") == SendOutcome::Gone) {
    return false;
  }
  QPointer<RequestHandler> alive(this);
  QCoreApplication::processEvents();
  return !alive.isNull();
}

bool RequestHandler::sendLines(ConnectionRef connection, std::initializer_list<QByteArray> lines) {
  return std::all_of(lines.begin(), lines.end(),
                     [&](const QByteArray& line) { return SendLine(connection, line); });
}

bool RequestHandler::sendError(ConnectionRef connection, const QByteArray& description) {
  return sendLines(connection, {kServerError, {}, "Server Error: " + description});
}

bool RequestHandler::SendFile(ConnectionRef connection, const QByteArray& file) {
  if (!sendLines(connection, {kOk, "Content-Type: " + contentTypeFor(file), {}})) {
    return false;
  }
  auto [reader, openError] = FileReader::open(file);
  if (!reader) {
    return sendError(connection, describeError(openError));
  }
  QByteArray chunk;
  for (qint64 remaining = reader->length(); remaining > 0;) {
    const qsizetype count = static_cast<qsizetype>(std::min<qint64>(remaining, kChunkSize));
    remaining -= count;
    if (const int readError = reader->read(chunk, count); readError != 0) {
      reader.reset();
      return sendError(connection, describeError(readError));
    }
    switch (sendAll(connection, chunk)) {
    case SendOutcome::Sent:
      break;
    case SendOutcome::Failed:
      reader.reset();
      return sendError(connection, describeError(ENOTCONN));
    case SendOutcome::Gone:
      return false;
    }
  }
  return true;
}

bool RequestHandler::SendListing(ConnectionRef connection, const QByteArray& directory) {
  auto [reader, openError] = DirectoryReader::open(directory);
  if (!reader && openError == EACCES) {
    return sendError(connection, describeError(openError));
  }
  const auto otherFailure = [&](int error) {
    return sendLines(
        connection,
        {kServerError, "Content-Type: text/html", {}, "Error: " + describeError(error)});
  };
  // Nothing of the index has gone out while the directory cannot be opened.
  if (!reader) {
    return otherFailure(openError);
  }
  if (!sendLines(connection, {kOk, "Content-Type: text/html", {}, "<pre>", {}})) {
    return false;
  }
  if (!SendLine(connection,
                "  <b>Index of: " + htmlEscaped(currentPath(connection)) + "</b><hr size=0>")) {
    return false;
  }
  while (const std::optional<QByteArray> name = reader->next()) {
    const EntryAttributes entry = readEntry(directory, *name);
    const QByteArray shown = htmlEscaped(*name);
    bool alive = true;
    switch (entry.look) {
    case EntryLook::LeftOut:
      break;
    case EntryLook::Failed:
      return otherFailure(entry.error);
    case EntryLook::PlainDirectory:
      alive = SendLine(connection, "    <b><a href=" + shown + ">[" + shown + "]</a></b>");
      break;
    case EntryLook::Listed:
      alive = SendLine(connection, "    <a href=" + shown + ">" + shown + "</a>");
      break;
    }
    if (!alive) {
      return false;
    }
  }
  if (reader->error() != 0) {
    return otherFailure(reader->error());
  }
  return SendLine(connection, "</pre>");
}

QByteArray RequestHandler::currentPath(ConnectionRef connection) const {
  const ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  return s.serial == connection.serial ? s.Path : QByteArray();
}

} // namespace vantelo
