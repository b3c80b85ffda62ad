#include "webserver/response_bodies.h"

#include "webserver/request_rules.h"

#include <cerrno>

namespace vantelo {

namespace {

constexpr qsizetype kChunkSize = 16384;

const QByteArray kOk = "HTTP/1.0 200 OK";
const QByteArray kServerError = "HTTP/1.0 500 Server Error";
const QByteArray kHtml = "Content-Type: text/html";

PendingLines serverErrorLines(const QByteArray& description) {
  PendingLines lines;
  lines.add({kServerError, {}, "Server Error: " + description});
  return lines;
}

PendingLines indexErrorLines(int error) {
  PendingLines lines;
  lines.add({kServerError, kHtml, {}, "Error: " + describeError(error)});
  return lines;
}

} // namespace

std::unique_ptr<ResponseBody> serverErrorResponse(const QByteArray& description) {
  return std::make_unique<FixedLines>(serverErrorLines(description));
}

FileBody::FileBody(QByteArray file, const QByteArray& contentType) : file_(std::move(file)) {
  lines_.add({kOk, "Content-Type: " + contentType, {}});
}

std::optional<ResponsePiece> FileBody::next() {
  if (std::optional<ResponsePiece> line = lines_.take()) {
    return line;
  }
  if (!opened_) {
    opened_ = true;
    auto [reader, openError] = FileReader::open(file_);
    if (!reader) {
      failWith(openError);
      return lines_.take();
    }
    reader_.emplace(std::move(*reader));
    remaining_ = reader_->length();
  }
  if (!reader_ || remaining_ == 0) {
    reader_.reset();
    return std::nullopt;
  }
  const qsizetype count = static_cast<qsizetype>(std::min<qint64>(remaining_, kChunkSize));
  remaining_ -= count;
  if (const int readError = reader_->read(chunk_, count); readError != 0) {
    failWith(readError);
    return lines_.take();
  }
  return ResponsePiece{chunk_, true};
}

void FileBody::chunkFailed() {
  failWith(ENOTCONN);
}

void FileBody::failWith(int error) {
  reader_.reset();
  lines_ = serverErrorLines(describeError(error));
}

IndexBody::IndexBody(DirectoryReader reader, QByteArray directory, const QByteArray& path)
    : reader_(std::move(reader)), directory_(std::move(directory)) {
  lines_.add(
      {kOk, kHtml, {}, "<pre>", {}, "  <b>Index of: " + htmlEscaped(path) + "</b><hr size=0>"});
}

std::unique_ptr<ResponseBody> IndexBody::failure(int error) {
  return std::make_unique<FixedLines>(indexErrorLines(error));
}

std::optional<ResponsePiece> IndexBody::next() {
  if (std::optional<ResponsePiece> line = lines_.take()) {
    return line;
  }
  if (ended_) {
    return std::nullopt;
  }
  const std::optional<QByteArray> name = reader_.next();
  if (!name) {
    ended_ = true;
    if (reader_.error() != 0) {
      failWith(reader_.error());
    } else {
      lines_.add({"</pre>"});
    }
    return lines_.take();
  }
  const EntryAttributes entry = readEntry(directory_, *name);
  const QByteArray shown = htmlEscaped(*name);
  switch (entry.look) {
  case EntryLook::LeftOut:
    break;
  case EntryLook::Failed:
    ended_ = true;
    failWith(entry.error);
    return lines_.take();
  case EntryLook::PlainDirectory:
    return ResponsePiece{"    <b><a href=" + shown + ">[" + shown + "]</a></b>\r\n", false};
  case EntryLook::Listed:
    return ResponsePiece{"    <a href=" + shown + ">" + shown + "</a>\r\n", false};
  }
  return ResponsePiece{};
}

void IndexBody::failWith(int error) {
  lines_ = indexErrorLines(error);
}

} // namespace vantelo
