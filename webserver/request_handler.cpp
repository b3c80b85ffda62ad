#include "webserver/request_handler.h"

#include "webserver/access_log.h"
#include "webserver/live_feed.h"
#include "webserver/live_stream.h"
#include "webserver/local_files.h"
#include "webserver/request_rules.h"
#include "webserver/response_bodies.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimerEvent>

#include <algorithm>
#include <optional>
#include <utility>

namespace vantelo {

namespace {

constexpr QByteArrayView kHostHeader = "host:";
constexpr QByteArrayView kRangeHeader = "range:";
constexpr QByteArrayView kIfModifiedSinceHeader = "if-modified-since:";
constexpr QByteArrayView kAuthorizationHeader = "authorization:";
const QByteArray kLineEnd = QByteArrayLiteral("\n");

/// The value of a header line of that name (with its colon, in lower case), blanks around it
/// removed; nothing for any other line.
std::optional<QByteArray> headerValue(QByteArrayView line, QByteArrayView name) {
  if (line.size() < name.size() ||
      qstrnicmp(line.data(), name.data(), static_cast<std::size_t>(name.size())) != 0) {
    return std::nullopt;
  }
  return line.sliced(name.size()).trimmed().toByteArray();
}

/// The first value of a header: later lines of the same name do not replace it.
void keepFirst(QByteArray& field, QByteArrayView line, QByteArrayView name) {
  if (!field.isEmpty()) {
    return;
  }
  if (std::optional<QByteArray> value = headerValue(line, name)) {
    field = std::move(*value);
  }
}

/// Whether the client's copy, of the time its If-Modified-Since names, is still the file: the
/// file has not changed since, and the time is no later than now (a later one is no time this
/// server gave, so it proves nothing).
bool isUnchangedSince(const QByteArray& ifModifiedSince, qint64 modified, qint64 now) {
  if (ifModifiedSince.isEmpty()) {
    return false;
  }
  const std::optional<qint64> since = parseHttpDate(ifModifiedSince);
  return since && modified <= *since && *since <= now;
}

/// "METHOD PATH" in quotes, as the access log shows a request.
QString quotedRequest(const QByteArray& method, const QByteArray& path) {
  QByteArray quoted;
  quoted.reserve(method.size() + path.size() + 3);
  quoted.append('"').append(method).append(' ').append(path).append('"');
  return QString::fromUtf8(quoted);
}

QString lastName(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

/// How often the server looks for connections that took too long over their request, at most;
/// a request is cut this much after its time at the latest.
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
  connect(&listener_, &TcpListener::connectionOpened, this, &RequestHandler::onConnected);
  connect(&listener_, &TcpListener::dataIn, this, &RequestHandler::onDataIn);
  connect(&listener_, &TcpListener::readyToSend, this, &RequestHandler::resume);
  connect(&listener_, &TcpListener::connectionClosed, this, &RequestHandler::onDisconnected);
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

FileFacts RequestHandler::fileFacts(const QString& home, const QByteArray& path) {
  // Responses within one second share the Date text.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  if (now != dateSecond_) {
    dateSecond_ = now;
    date_ = httpDate(now);
  }
  return FileFacts{contentTypeFor(path), now, date_, isRewritten(home, path)};
}

void RequestHandler::setRewrittenFiles(const QStringList& paths) {
  rewritten_.clear();
  rewrittenNames_.clear();
  for (const QString& path : paths) {
    rewritten_.append(QDir::cleanPath(path));
    rewrittenNames_.insert(QFile::encodeName(lastName(rewritten_.back())));
  }
}

bool RequestHandler::isRewritten(const QString& home, const QByteArray& path) const {
  // The last name alone rules out nearly every request, without building a path.
  if (rewritten_.isEmpty() || !rewrittenNames_.contains(path.mid(path.lastIndexOf('/') + 1))) {
    return false;
  }
  return rewritten_.contains(QDir::cleanPath(home + QLatin1Char('/') + QFile::decodeName(path)));
}

const ConnectionSlot& RequestHandler::slot(int connectionId) const {
  return Connections.at(static_cast<std::size_t>(connectionId));
}

ConnectionSlot* RequestHandler::slotOf(ConnectionRef connection) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  return s.serial == connection.serial ? &s : nullptr;
}

void RequestHandler::setLiveFeed(LiveFeed* feed) {
  if (liveFeed_ != nullptr) {
    disconnect(liveFeed_, nullptr, this, nullptr);
  }
  liveFeed_ = feed;
  if (feed != nullptr) {
    connect(feed, &LiveFeed::framePublished, this, &RequestHandler::resumeViewers);
  }
}

void RequestHandler::timerEvent(QTimerEvent* event) {
  if (event->timerId() == requestSweep_.timerId()) {
    cutSlowRequests();
  } else if (event->timerId() == viewerSweep_.timerId()) {
    cutStalledViewers();
  } else {
    QObject::timerEvent(event);
  }
}

void RequestHandler::cutSlowRequests() {
  const ListenerLimits& limits = listener_.limits();
  const auto timeout = listener_.connectionCount() > limits.crowdedAbove
                           ? std::min(limits.requestTimeout, limits.crowdedRequestTimeout)
                           : limits.requestTimeout;
  bool anyRequesting = false;
  for (std::size_t id = 1; id < Connections.size(); ++id) {
    ConnectionSlot& s = Connections[id];
    if (s.State != SlotState::RequestLine && s.State != SlotState::Headers) {
      continue;
    }
    if (s.sinceConnected.elapsed() >= timeout.count()) {
      s.State = SlotState::Done;
      listener_.setConnected({static_cast<int>(id), s.serial}, false);
    } else {
      anyRequesting = true;
    }
  }
  if (!anyRequesting) {
    requestSweep_.stop();
  }
}

void RequestHandler::onConnected(ConnectionRef connection) {
  ConnectionSlot& s = Connections[static_cast<std::size_t>(connection.id)];
  log_.addLine();
  log_.AppendLog(listener_.remoteHost(connection));
  log_.AppendLog(logTimestamp());
  // Lines end in LF; a CR before it is dropped, so simple clients that end lines in LF alone are
  // answered too.
  listener_.setLineEnd(connection, kLineEnd);
  s.State = SlotState::RequestLine;
  s.serial = connection.serial;
  s.Method.clear();
  s.Path.clear();
  s.Host.clear();
  s.Range.clear();
  s.IfModifiedSince.clear();
  s.Authorization.clear();
  s.response.reset();
  s.sinceConnected.start();
  // One sweep for all requests under way, rather than a timer each that nearly every request
  // would start and stop again at once.
  if (!requestSweep_.isActive()) {
    const ListenerLimits& limits = listener_.limits();
    const auto shortest = std::min(limits.requestTimeout, limits.crowdedRequestTimeout);
    requestSweep_.start(msec(std::min(kLongestSweepInterval, shortest / 4)), this);
  }
}

void RequestHandler::onDataIn(ConnectionRef connection, QByteArrayView line, bool eol) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr) {
    return;
  }
  // The rest of a line longer than the listener's limit is no line of its own: it neither ends
  // the headers nor starts a header.
  const bool continuation = std::exchange(s->midLine, !eol);
  // A view, so that the lines of a request cost no copies of their own.
  const QByteArrayView text = eol && line.endsWith('\r') ? line.chopped(1) : line;
  switch (s->State) {
  case SlotState::RequestLine: {
    RequestLine request = parseRequestLine(text);
    s->Method = std::move(request.Method);
    s->Path = std::move(request.Path);
    s->requestLineCut = !eol;
    s->State = SlotState::Headers;
    log_.AppendLog(quotedRequest(s->Method, s->Path));
    break;
  }
  case SlotState::Headers:
    if (continuation) {
      break;
    }
    if (text.isEmpty()) {
      s->State = SlotState::Done;
      ProcessRequest(connection);
    } else if (eol) {
      keepFirst(s->Host, text, kHostHeader);
      keepFirst(s->Range, text, kRangeHeader);
      keepFirst(s->IfModifiedSince, text, kIfModifiedSinceHeader);
      keepFirst(s->Authorization, text, kAuthorizationHeader);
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
  s->Host.clear();
  s->Range.clear();
  s->IfModifiedSince.clear();
  s->Authorization.clear();
  std::erase_if(viewers_, [connection](const auto& viewer) {
    return viewer.first.id == connection.id && viewer.first.serial == connection.serial;
  });
  if (viewers_.empty()) {
    viewerSweep_.stop();
  }
  // Nothing more can reach the client; what the response holds (an open file) goes now.
  s->response.reset();
}

void RequestHandler::ProcessRequest(ConnectionRef connection) {
  // Without accounts nothing is judged: the plain server pays nothing for the logins.
  if (!login_.isRequired()) {
    answer(connection, WebLogin::Verdict::Allowed);
    return;
  }
  const ConnectionSlot* s = slotOf(connection);
  login_.judge(listener_.remoteHost(connection), s->Authorization,
               [this, connection](WebLogin::Verdict verdict) { answer(connection, verdict); });
}

void RequestHandler::answer(ConnectionRef connection, WebLogin::Verdict verdict) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr || s->State != SlotState::Done || s->response) {
    return;
  }
  std::unique_ptr<ResponseBody> body;
  switch (verdict) {
  case WebLogin::Verdict::Allowed:
    body = responseFor(*s);
    break;
  case WebLogin::Verdict::NoCredentials:
  case WebLogin::Verdict::Refused:
    body = refusalResponse(Refusal::LoginRequired);
    break;
  case WebLogin::Verdict::LockedOut:
    body = refusalResponse(Refusal::TooManyLogins);
    break;
  }
  if (s->Method == "HEAD") {
    body = headOnly(*body);
  }
  if (auto* stream = dynamic_cast<LiveStreamBody*>(body.get())) {
    viewers_.emplace_back(connection, stream);
    if (!viewerSweep_.isActive()) {
      viewerSweep_.start(msec(std::min(kLongestSweepInterval, listener_.limits().viewerStall / 4)),
                         this);
    }
  }
  s->response.emplace(listener_, connection, std::move(body));
  resume(connection);
}

std::unique_ptr<ResponseBody> RequestHandler::responseFor(const ConnectionSlot& request) {
  const QByteArray& path = request.Path;
  if (!isImplementedMethod(request.Method)) {
    return refusalResponse(Refusal::MethodNotImplemented);
  }
  if (request.requestLineCut) {
    return refusalResponse(Refusal::RequestLineTooLong);
  }
  if (!isOriginForm(path)) {
    return refusalResponse(Refusal::NotOriginForm);
  }
  // Every rule sees the bytes the client meant; the log and the redirect keep the Path as it
  // came.
  const std::optional<QByteArray> decoded = percentDecoded(path);
  if (!decoded || isRefusedPath(*decoded)) {
    return refusalResponse(Refusal::RefusedPath);
  }
  if (liveFeed_ != nullptr && *decoded == liveFeed_->streamPath()) {
    if (request.Method == "HEAD") {
      return std::make_unique<FixedResponse>(liveStreamHead(), std::initializer_list<QByteArray>{});
    }
    std::unique_ptr<LiveFeed::Seat> seat = liveFeed_->takeSeat();
    if (!seat) {
      return liveFullResponse();
    }
    return std::make_unique<LiveStreamBody>(*liveFeed_, std::move(seat));
  }
  if (liveFeed_ != nullptr && *decoded == LiveFeed::pagePath()) {
    return livePageResponse(*liveFeed_);
  }
  const QString homeText = homeDir_();
  if (homeText != homeText_) {
    homeText_ = homeText;
    home_ = QFile::encodeName(homeText);
  }
  const auto [opened, error] = OpenedPath::open(home_, *decoded);
  if (!opened) {
    return errorResponse(error);
  }
  switch (opened->kind()) {
  case PathKind::Other:
    return refusalResponse(Refusal::NotFileOrDirectory);
  case PathKind::RegularFile: {
    auto [file, openError] = opened->openFile();
    if (!file) {
      return errorResponse(openError);
    }
    // An unchanged file is not sent at all, not even a part of it.
    const FileFacts facts = fileFacts(homeText, *decoded);
    if (isUnchangedSince(request.IfModifiedSince, file->modified(), facts.now)) {
      return notModifiedResponse(*file, facts);
    }
    const ByteRange range = ByteRangeOf(request.Range, file->length());
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
      return rangeNotSatisfiableResponse(file->length());
    }
    return std::make_unique<FileBody>(std::move(*file), facts, range);
  }
  case PathKind::Directory:
    break;
  }
  if (!path.endsWith('/')) {
    const QByteArray authority =
        redirectAuthority(request.Host, hostName_().toUtf8(), listener_.localPort());
    const QByteArray scheme = listener_.speaksTls() ? "https://" : "http://";
    return redirectResponse(scheme + authority + path + '/');
  }
  auto [reader, openError] = opened->openDirectory();
  if (!reader && openError == EACCES) {
    return errorResponse(openError);
  }
  // Nothing of the index has gone out while the directory cannot be opened.
  if (!reader) {
    return IndexBody::failure(openError);
  }
  return std::make_unique<IndexBody>(std::move(*reader), *decoded, !opened->isHome());
}

void RequestHandler::resume(ConnectionRef connection) {
  ConnectionSlot* s = slotOf(connection);
  if (s == nullptr || !s->response) {
    return;
  }
  switch (s->response->resume()) {
  case Response::Progress::WaitingForRoom:
  case Response::Progress::Idle:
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

namespace vantelo {

void RequestHandler::resumeViewers() {
  // A copy: a resume may end a connection, which takes it off the list.
  const auto viewers = viewers_;
  for (const auto& [connection, body] : viewers) {
    resume(connection);
  }
}

void RequestHandler::cutStalledViewers() {
  for (const auto& [connection, body] : viewers_) {
    if (body->sinceLastTaken() >= listener_.limits().viewerStall.count()) {
      listener_.abort(connection);
    }
  }
}

} // namespace vantelo
