/*
 * Builds the live view's answers: the endless picture stream, the refusal and the viewer page. The
 * stream is pulled: each call of next() yields one piece, by turns a part header and its picture,
 * or nothing while the feed has no newer one. The serial last sent decides what is newer, and the
 * feed, held by reference, must outlive the stream. The refusal and the page are fixed responses
 * built in one go, the page from facts fetched once per request.
 */
#include "webserver/live_stream.h"

#include "webserver/request_rules.h"

namespace vantelo {

namespace {

/// How long a refused viewer is asked to wait; a seat frees as soon as any viewer leaves.
constexpr int kRetryAfterSeconds = 10;

QByteArray escaped(const QString& text) {
  return htmlEscaped(text.toUtf8());
}

QByteArray shownTime(const QDateTime& time) {
  return time.isValid() ? escaped(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                        : QByteArrayLiteral("none yet");
}

// The text goes in as it stands, so callers pass it already escaped or as a fixed word; the link
// goes through hrefFor().
QByteArray anchor(const QByteArray& href, const QByteArray& text) {
  return "<a href=\"" + hrefFor(href) + "\">" + text + "</a>";
}

/// The mark of the last motion picture, linked to it where the server shows it.
QByteArray motionMark(const LivePageFacts& facts) {
  const QByteArray time = shownTime(facts.lastMotion);
  // Without a valid time the mark stays plain text, so "none yet" never becomes a link.
  const QByteArray shown = facts.lastMotionHref.isEmpty() || !facts.lastMotion.isValid()
                               ? time
                               : anchor(facts.lastMotionHref, time);
  return " &middot; <span id=\"motion\">last motion: " + shown + "</span>";
}

/// The films, one link a day, on a line of their own.
QByteArray filmLinks(const LivePageFacts& facts) {
  if (facts.films.isEmpty()) {
    return {};
  }
  QByteArray line = "\r\n<p id=\"films\">Films:";
  for (const LivePageFacts::Film& film : facts.films) {
    line += ' ' + anchor(film.href, escaped(film.day));
  }
  return line + "</p>";
}

} // namespace

// No Content-Length is given, as the stream has no length known beforehand.
ResponseHead liveStreamHead() {
  return ResponseHead{
      "HTTP/1.0 200 OK",
      {"Content-Type: multipart/x-mixed-replace; boundary=" + LiveStreamBody::boundary(),
       "Cache-Control: no-cache, no-store", "Pragma: no-cache"}};
}

// Holding the seat as a member ties the viewer's place to this response: destroying the body frees
// it. The head is kept as bytes so that it can go out with the first part.
LiveStreamBody::LiveStreamBody(const LiveFeed& feed, std::unique_ptr<LiveFeed::Seat> seat)
    : ResponseBody(liveStreamHead()), feed_(feed), seat_(std::move(seat)),
      headBytes_(head().bytes()) {
  sinceTaken_.start();
}

LiveStreamBody::~LiveStreamBody() = default;

std::optional<ResponsePiece> LiveStreamBody::next() {
  // Second half of a part: the picture follows the header already sent, before any newer one is
  // considered. The exchange empties the member, so it goes out once.
  if (!picture_.isEmpty()) {
    pictureOut_ = true;
    return ResponsePiece{std::exchange(picture_, {}), false, {}};
  }
  // The clock restarts only on the call after a picture, so while a viewer is stuck on one, the
  // time keeps growing.
  if (std::exchange(pictureOut_, false)) {
    sinceTaken_.restart();
  }
  const LiveFrame& newest = feed_.newest();
  // Both serials start at 0, so nothing counts as new before the first publish. If serial 5 was
  // sent and 6 and 7 came meanwhile, 7 is next. An empty picture is passed over, as its header
  // would have no second half.
  if (newest.serial == sentSerial_ || newest.jpeg.isEmpty()) {
    // With no picture yet, the head goes out alone, once; later calls return nothing until one is
    // published.
    if (!headBytes_.isEmpty()) {
      return ResponsePiece{std::exchange(headBytes_, {}), false, {}};
    }
    return std::nullopt;
  }
  sentSerial_ = newest.serial;
  // Keeping this picture here makes the length announced below match the bytes of the next call,
  // even if another is published in between.
  picture_ = newest.jpeg;
  // The CR LF before a delimiter belongs to it, so every part ends where its picture ends.
  QByteArray partHead = std::exchange(headBytes_, {});
  partHead += "\r\n--" + boundary() + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
              QByteArray::number(picture_.size()) + "\r\n\r\n";
  return ResponsePiece{std::move(partHead), false, {}};
}

std::unique_ptr<ResponseBody> liveFullResponse() {
  return std::make_unique<FixedResponse>(
      ResponseHead{"HTTP/1.0 503 Service Unavailable",
                   {"Retry-After: " + QByteArray::number(kRetryAfterSeconds)}},
      std::initializer_list<QByteArray>{"Server Error: Every seat of the live view is taken."});
}

std::unique_ptr<ResponseBody> livePageResponse(const LiveFeed& feed) {
  const LivePageFacts facts = feed.pageFacts();
  const QByteArray name = escaped(facts.stationName);
  const QByteArray taken = shownTime(facts.lastPicture);
  QByteArray links;
  if (facts.watchesMotion) {
    links += motionMark(facts);
  }
  // An empty link leaves its anchor out of the page altogether.
  if (!facts.pictureHref.isEmpty()) {
    links += ' ' + anchor(facts.pictureHref, "Picture");
  }
  if (!facts.archiveHref.isEmpty()) {
    links += ' ' + anchor(facts.archiveHref, "Archive");
  }
  // The name is already escaped and the links are finished markup, so they are joined unchanged;
  // escaping them here would do it twice.
  QByteArray page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">\r\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                    "<title>" +
                    name +
                    " - live</title>\r\n<style>html,body{height:100%}body{margin:0;display:flex;"
                    "flex-direction:column;background:#000;color:#ddd;font:14px sans-serif}"
                    "img{flex:1;min-height:0;width:100%;object-fit:contain}p{margin:.5em}"
                    "a{color:#9cf}</style>\r\n"
                    "</head><body>\r\n<img id=\"live\" alt=\"live view\" src=\"" +
                    hrefFor(feed.streamPath()) + "\">\r\n<p>" + name +
                    " &middot; last picture: " + taken + links + "</p>" + filmLinks(facts) +
                    "\r\n</body></html>";
  return std::make_unique<FixedResponse>(
      ResponseHead{"HTTP/1.0 200 OK",
                   {"Content-Type: text/html; charset=utf-8", "Cache-Control: no-cache",
                    // The page goes out as one line, with its CR LF.
                    "Content-Length: " + QByteArray::number(page.size() + 2)}},
      std::initializer_list<QByteArray>{page});
}

} // namespace vantelo
