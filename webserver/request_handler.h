#pragma once

#include "webserver/response.h"
#include "webserver/response_bodies.h"
#include "webserver/tcp_listener.h"
#include "webserver/web_login.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantelo {

class AccessLog;
class LiveFeed;
class LiveStreamBody;

/// Where a connection is in its one request.
enum class SlotState : qint16 { Idle = 0, RequestLine = 1, Headers = 2, Done = 3 };

struct ConnectionSlot {
  SlotState State = SlotState::Idle;
  quint64 serial = 0;
  QByteArray Method;
  QByteArray Path;
  /// The value of the request's first Host header, for the redirect.
  QByteArray Host;
  /// The value of its first Range header, for a part of a file.
  QByteArray Range;
  /// The value of its first If-Modified-Since header.
  QByteArray IfModifiedSince;
  /// The value of its first Authorization header.
  QByteArray Authorization;
  /// The last piece of input did not end its line: the next one continues it.
  bool midLine = false;
  /// The request line was longer than the listener delivers in one piece.
  bool requestLineCut = false;
  QElapsedTimer sinceConnected;
  /// The response on its way, from the end of the request until everything is handed over.
  std::optional<Response> response;
};

/// The request side of the web server: reacts to the listener's events, keeps one slot per
/// connection identifier, reads one request per connection, answers it with a file, an index, a
/// redirect or an error text, logs the connection and closes it. Home directory and host name
/// are read afresh at every request.
class RequestHandler : public QObject {
  Q_OBJECT

public:
  using TextSource = std::function<QString()>;

  RequestHandler(TcpListener& listener, AccessLog& log, TextSource homeDir, TextSource hostName,
                 QObject* parent = nullptr);

  const ConnectionSlot& slot(int connectionId) const;

  /// The live view served from now on: its stream and page take their paths before the files
  /// of those names. Null: none. The feed must outlive the handler.
  void setLiveFeed(LiveFeed* feed);

  /// The files that are rewritten over and over (the station's pictures), by their paths as the
  /// home directory's text begins them; their responses tell caches to check before each use.
  void setRewrittenFiles(const QStringList& paths);

  /// The accounts every request is judged against: with any, each needs a login.
  WebLogin& login() { return login_; }

protected:
  void timerEvent(QTimerEvent* event) override;

private:
  void onConnected(ConnectionRef connection);
  void onDataIn(ConnectionRef connection, QByteArrayView text, bool eol);
  void onDisconnected(ConnectionRef connection);

  /// Judges the request's login, then answers it.
  void ProcessRequest(ConnectionRef connection);
  /// Maps the slot's Path onto the file system (when the login allows it) and starts the
  /// response, unless the connection has ended meanwhile.
  void answer(ConnectionRef connection, WebLogin::Verdict verdict);
  std::unique_ptr<ResponseBody> responseFor(const ConnectionSlot& request);
  /// Moves the connection's response on as far as its socket takes it.
  void resume(ConnectionRef connection);
  /// Closes the connections that have not completed their request in time: the request time,
  /// or the shorter one while the server is crowded.
  void cutSlowRequests();
  /// Sends the newest picture to every viewer waiting for one.
  void resumeViewers();
  /// Closes the viewers that have taken no picture for too long.
  void cutStalledViewers();
  /// The slot while it still belongs to this connection.
  ConnectionSlot* slotOf(ConnectionRef connection);
  /// "[mm-dd-yyyy hh:mm:ss]" of the current local time.
  const QString& logTimestamp();
  /// The facts of a file response for the decoded Path, the time of the response among them.
  FileFacts fileFacts(const QString& home, const QByteArray& path);
  bool isRewritten(const QString& home, const QByteArray& path) const;

  TcpListener& listener_;
  AccessLog& log_;
  TextSource homeDir_;
  TextSource hostName_;
  std::vector<ConnectionSlot> Connections;
  /// Runs while any connection is still sending its request.
  QBasicTimer requestSweep_;
  LiveFeed* liveFeed_ = nullptr;
  /// The connections sending the live stream, with their bodies.
  std::vector<std::pair<ConnectionRef, LiveStreamBody*>> viewers_;
  /// Runs while anyone watches the live stream.
  QBasicTimer viewerSweep_;
  qint64 stampSecond_ = -1;
  QString stamp_;
  qint64 dateSecond_ = -1;
  QByteArray date_;
  /// Cleaned paths of the rewritten files, and their last names to look at first.
  QStringList rewritten_;
  QSet<QByteArray> rewrittenNames_;
  /// The home directory's text as last read, and its local encoding.
  QString homeText_;
  QByteArray home_;
  WebLogin login_;
};

} // namespace vantelo
