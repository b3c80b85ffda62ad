#include "webserver/response.h"

#include <algorithm>

namespace vantelo {

namespace {

/// Bytes one response hands over in one turn of the event loop before it lets the others and
/// the rest of the station have theirs.
constexpr qint64 kTurnShare = qint64{128} * 1024;
/// What a step counts against the share even when it produces nothing, so that an index of a
/// huge directory of hidden entries yields as well.
constexpr qint64 kLeastStepCost = 128;

} // namespace

QByteArray joinedLines(std::initializer_list<QByteArray> lines) {
  qsizetype size = 0;
  for (const QByteArray& line : lines) {
    size += line.size() + 2;
  }
  QByteArray joined;
  joined.reserve(size);
  for (const QByteArray& line : lines) {
    joined += line;
    joined += "\r\n";
  }
  return joined;
}

QByteArray ResponseHead::bytes() const {
  QByteArray head = status + "\r\n";
  for (const QByteArray& field : fields) {
    head += field + "\r\n";
  }
  return head + "\r\n";
}

FixedResponse::FixedResponse(ResponseHead head, std::initializer_list<QByteArray> lines)
    : ResponseBody(std::move(head)) {
  lines_.addBytes(this->head().bytes() + joinedLines(lines));
}

std::optional<ResponsePiece> PendingLines::take() {
  if (lines_.empty()) {
    return std::nullopt;
  }
  ResponsePiece piece{std::move(lines_.front()), false, {}};
  lines_.pop_front();
  return piece;
}

Response::Response(TcpListener& listener, ConnectionRef connection,
                   std::unique_ptr<ResponseBody> body)
    : listener_(listener), connection_(connection), body_(std::move(body)) {}

Response::Progress Response::resume() {
  for (qint64 spent = 0; spent < kTurnShare;) {
    if (!current_) {
      current_ = body_->next();
      if (!current_ && body_->awaitsMore()) {
        return Progress::Idle;
      }
      if (!current_) {
        listener_.setConnected(connection_, false);
        return Progress::Finished;
      }
    }
    FileStretch& stretch = current_->stretch;
    const qint64 size = stretch.source ? stretch.length : current_->bytes.size();
    spent += std::max(size, kLeastStepCost);
    if (size > 0) {
      const int result = stretch.source ? listener_.fileToSend(connection_, stretch)
                                        : listener_.dataToSend(connection_, current_->bytes);
      if (result == TcpListener::kErrorWouldBlock) {
        const qint64 taken = listener_.bytesSent(connection_);
        if (stretch.source) {
          stretch.offset += taken;
          stretch.length -= taken;
        } else {
          current_->bytes.remove(0, taken);
        }
        return Progress::WaitingForRoom;
      }
      if (result != 0 && current_->isChunk) {
        body_->chunkFailed();
      }
    }
    current_.reset();
  }
  return Progress::Yielded;
}

} // namespace vantelo
