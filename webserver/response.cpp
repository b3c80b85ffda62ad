#include "webserver/response.h"

#include <algorithm>
#include <charconv>

namespace vantelo {

namespace {

/// Bytes one response hands over in one turn of the event loop before it lets the others and
/// the rest of the station have theirs.
constexpr qint64 kTurnShare = qint64{128} * 1024;
/// What a step counts against the share even when it produces nothing, so that an index of a
/// huge directory of hidden entries yields as well.
constexpr qint64 kLeastStepCost = 128;
/// Room a head starts with: a file's head with its dates fits.
constexpr qsizetype kUsualHeadSize = 256;

qsizetype joinedSize(std::initializer_list<QByteArray> lines) {
  qsizetype size = 0;
  for (const QByteArray& line : lines) {
    size += line.size() + 2;
  }
  return size;
}

void appendLines(QByteArray& into, std::initializer_list<QByteArray> lines) {
  for (const QByteArray& line : lines) {
    into.append(line).append("\r\n");
  }
}

} // namespace

QByteArray joinedLines(std::initializer_list<QByteArray> lines) {
  QByteArray joined;
  joined.reserve(joinedSize(lines));
  appendLines(joined, lines);
  return joined;
}

ResponseHead::ResponseHead(QByteArrayView status, std::initializer_list<QByteArrayView> fields) {
  text_.reserve(kUsualHeadSize);
  text_.append(status).append("\r\n\r\n");
  for (const QByteArrayView field : fields) {
    add({field});
  }
}

void ResponseHead::add(std::initializer_list<QByteArrayView> parts) {
  constexpr QByteArrayView kLineEnds = "\r\n\r\n";
  qsizetype size = kLineEnds.size();
  for (const QByteArrayView part : parts) {
    size += part.size();
  }
  // The field takes the place of the empty line that ends the head, which moves behind it.
  const qsizetype at = text_.size() - 2;
  text_.resize(at + size);
  char* out = text_.data() + at;
  for (const QByteArrayView part : parts) {
    out = std::copy(part.begin(), part.end(), out);
  }
  std::copy(kLineEnds.begin(), kLineEnds.end(), out);
}

QByteArray ResponseHead::bytes(qsizetype following) const {
  if (following == 0) {
    return text_;
  }
  QByteArray head;
  head.reserve(text_.size() + following);
  head.append(QByteArrayView(text_));
  return head;
}

DecimalText::DecimalText(qint64 value) {
  const std::to_chars_result written =
      std::to_chars(digits_.data(), digits_.data() + digits_.size(), value);
  size_ = written.ptr - digits_.data();
}

FixedResponse::FixedResponse(ResponseHead head, std::initializer_list<QByteArray> lines)
    : ResponseBody(std::move(head)) {
  QByteArray text = this->head().bytes(joinedSize(lines));
  appendLines(text, lines);
  lines_.addBytes(std::move(text));
}

std::optional<ResponsePiece> PendingLines::take() {
  if (lines_.isEmpty()) {
    return std::nullopt;
  }
  return ResponsePiece{lines_.takeFirst(), false, {}};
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
