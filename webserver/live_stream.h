#pragma once

#include "webserver/live_feed.h"
#include "webserver/response.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <memory>
#include <optional>

// The live view's responses: the stream of pictures as one multipart response per viewer, the
// refusal when every seat is taken, and the viewer page.

namespace vantelo {

/// The multipart stream of one viewer: its head, then a part for the newest picture each time
/// the previous one has been handed over whole and a newer one is there. It never ends by
/// itself; between pictures it waits (`awaitsMore`) until the feed publishes. A viewer whose
/// socket takes pictures slowly skips those published meanwhile and never holds more than the
/// one it is sending.
class LiveStreamBody : public ResponseBody {
public:
  LiveStreamBody(const LiveFeed& feed, std::unique_ptr<LiveFeed::Seat> seat);
  ~LiveStreamBody() override;

  std::optional<ResponsePiece> next() override;
  bool awaitsMore() const override { return true; }
  /// Milliseconds since the viewer last took a whole picture, or since the stream began.
  qint64 sinceLastTaken() const { return sinceTaken_.elapsed(); }

  /// The separator every part ends with; tests and clients split the stream on it.
  static QByteArray boundary() { return QByteArrayLiteral("vantelo-live-picture"); }

private:
  const LiveFeed& feed_;
  std::unique_ptr<LiveFeed::Seat> seat_;
  QByteArray headBytes_;
  /// The picture whose part header went out last; it goes out next.
  QByteArray picture_;
  /// A picture has gone to the listener, and the next call means it was taken whole.
  bool pictureOut_ = false;
  quint64 sentSerial_ = 0;
  QElapsedTimer sinceTaken_;
};

/// The head of the stream, also the whole answer to HEAD.
ResponseHead liveStreamHead();

/// "503 Service Unavailable" with Retry-After, for a viewer beyond the feed's seats.
std::unique_ptr<ResponseBody> liveFullResponse();

/// The viewer page: the stream in an image that fills a phone's screen, the station's name, the
/// time of the last picture and the links to the picture and the archive; nothing outside it.
std::unique_ptr<ResponseBody> livePageResponse(const LiveFeed& feed);

} // namespace vantelo
