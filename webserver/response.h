#pragma once

#include "webserver/tcp_listener.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>

// A response as a small state machine owned by its connection: it hands over what the socket
// takes and, when the send buffer is full, keeps its place and returns; `readyToSend` resumes
// it. No response ever waits or turns the event loop, so responses progress side by side and
// none can hold another, the capture tick or the stack.

namespace vantelo {

/// One piece of a response as it is handed over: a line with its CR LF, or a file chunk, read
/// into `bytes` or left in the file as a stretch that the system sends from there.
struct ResponsePiece {
  QByteArray bytes;
  bool isChunk = false;
  FileStretch stretch;
};

/// Every line with its CR LF, joined into one piece.
QByteArray joinedLines(std::initializer_list<QByteArray> lines);

/// The status line and the header lines of a response. Every response builds its head here, so
/// that the head alone (the answer to HEAD) is always the head the full response carries. The
/// head is kept as it goes out, in one buffer that its fields are written into.
class ResponseHead {
public:
  ResponseHead(QByteArrayView status, std::initializer_list<QByteArrayView> fields);
  /// A header line made of these parts one after the other (a name and its value, say).
  void add(std::initializer_list<QByteArrayView> parts);
  /// The head as it goes out: each line with its CR LF, then the empty line; with room for
  /// `following` more bytes, which are then appended without another allocation.
  QByteArray bytes(qsizetype following = 0) const;

private:
  QByteArray text_;
};

/// A number's decimal digits in a buffer of their own, which a head's field takes without an
/// allocation.
class DecimalText {
public:
  explicit DecimalText(qint64 value);
  QByteArrayView view() const { return {digits_.data(), size_}; }

private:
  std::array<char, 24> digits_{};
  qsizetype size_ = 0;
};

/// Where a response's bytes come from, piece by piece, its head first.
class ResponseBody {
public:
  explicit ResponseBody(ResponseHead head) : head_(std::move(head)) {}
  virtual ~ResponseBody() = default;
  ResponseBody(const ResponseBody&) = delete;
  ResponseBody& operator=(const ResponseBody&) = delete;

  const ResponseHead& head() const { return head_; }
  /// The next piece; nothing when the response is complete. A piece may be empty when a step
  /// produced nothing to send (an entry left out of an index).
  virtual std::optional<ResponsePiece> next() = 0;
  /// Handing over the last chunk failed, for another reason than a full buffer.
  virtual void chunkFailed() {}
  /// When `next` gives nothing: false, the response is complete; true, the body has nothing to
  /// send yet and its owner resumes the response once it has (a live stream between pictures).
  virtual bool awaitsMore() const { return false; }

private:
  ResponseHead head_;
};

/// Lines waiting to go out ahead of whatever a body produces next.
class PendingLines {
public:
  /// Each line gets its CR LF; the lines of one call go out as one piece.
  void add(std::initializer_list<QByteArray> lines) { addBytes(joinedLines(lines)); }
  /// Bytes that go out as they are, as one piece.
  void addBytes(QByteArray piece) { lines_.push_back(std::move(piece)); }
  std::optional<ResponsePiece> take();

private:
  /// Nearly always empty: a list allocates nothing until a line comes.
  QList<QByteArray> lines_;
};

/// A response of a head and fixed lines, in one piece: a refusal, a redirect, an error, and the
/// head alone of any response.
class FixedResponse : public ResponseBody {
public:
  FixedResponse(ResponseHead head, std::initializer_list<QByteArray> lines);
  std::optional<ResponsePiece> next() override { return lines_.take(); }

private:
  PendingLines lines_;
};

class Response {
public:
  enum class Progress {
    /// The send buffer is full; `readyToSend` of the connection resumes the response.
    WaitingForRoom,
    /// This turn's share is done; the response goes on in a later turn of the event loop.
    Yielded,
    /// The body has nothing to send now; its owner resumes the response when it has.
    Idle,
    /// Everything is handed over and the connection is closing.
    Finished,
  };

  Response(TcpListener& listener, ConnectionRef connection, std::unique_ptr<ResponseBody> body);

  /// Hands over pieces until the buffer is full, the turn's share is used or the body ends. A
  /// line that cannot be handed over for another reason than a full buffer is dropped.
  Progress resume();

private:
  TcpListener& listener_;
  ConnectionRef connection_;
  std::unique_ptr<ResponseBody> body_;
  /// The piece being handed over, less what the listener has taken of it.
  std::optional<ResponsePiece> current_;
};

} // namespace vantelo
