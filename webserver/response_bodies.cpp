#include "webserver/response_bodies.h"

#include "webserver/request_rules.h"

#include <cerrno>

namespace vantelo {

namespace {

constexpr qsizetype kChunkSize = 16384;

const QByteArray kOk = "HTTP/1.0 200 OK";
const QByteArray kServerError = "HTTP/1.0 500 Server Error";
const QByteArray kNotFound = "HTTP/1.0 404 Not Found";
const QByteArray kForbidden = "HTTP/1.0 403 Forbidden";
const QByteArray kHtml = "Content-Type: text/html";
const QByteArray kIndexType = "Content-Type: text/html; charset=utf-8";
const QByteArray kRefusal = "\"..\"'s not accepted in path.";

const QByteArray& errorStatusLine(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return kNotFound;
  case EACCES:
  case EPERM:
    return kForbidden;
  default:
    return kServerError;
  }
}

PendingLines errorLines(const QByteArray& statusLine, const QByteArray& description) {
  PendingLines lines;
  lines.add({statusLine, {}, "Server Error: " + description});
  return lines;
}

PendingLines errorLines(int error) {
  return errorLines(errorStatusLine(error), describeError(error));
}

PendingLines indexErrorLines(int error) {
  PendingLines lines;
  lines.add({kServerError, kHtml, {}, "Error: " + describeError(error)});
  return lines;
}

} // namespace

std::unique_ptr<ResponseBody> errorResponse(int error) {
  return std::make_unique<FixedLines>(errorLines(error));
}

std::unique_ptr<ResponseBody> refusalResponse() {
  return std::make_unique<FixedLines>(errorLines(kServerError, kRefusal));
}

FileBody::FileBody(FileReader reader, const QByteArray& contentType)
    : head_(kOk + "\r\nContent-Type: " + contentType + "\r\n\r\n"),
      source_(std::make_shared<FileSource>(
          std::move(reader), [](int error) { return errorLines(error).take()->bytes; })),
      remaining_(source_->reader().length()) {}

std::optional<ResponsePiece> FileBody::next() {
  if (!head_.isEmpty()) {
    QByteArray head = std::exchange(head_, {});
    if (remaining_ == 0 || remaining_ > kChunkSize) {
      return ResponsePiece{std::move(head), false, {}};
    }
    // A small file goes out with its head in one buffer, from one read.
    const auto count = static_cast<qsizetype>(std::exchange(remaining_, 0));
    if (const int readError = source_->reader().appendTo(head, count); readError != 0) {
      failWith(readError);
      return ResponsePiece{std::move(head), false, {}};
    }
    return ResponsePiece{std::move(head), true, {}};
  }
  if (std::optional<ResponsePiece> line = lines_.take()) {
    return line;
  }
  if (!source_ || remaining_ == 0) {
    source_.reset();
    return std::nullopt;
  }
  const qint64 count = std::min<qint64>(remaining_, kChunkSize);
  const qint64 offset = source_->reader().length() - remaining_;
  remaining_ -= count;
  ResponsePiece chunk{{}, true, FileStretch{source_, offset, count}};
  return chunk;
}

void FileBody::chunkFailed() {
  failWith(ENOTCONN);
}

void FileBody::failWith(int error) {
  source_.reset();
  lines_ = errorLines(error);
}

IndexBody::IndexBody(DirectoryReader reader, QByteArray directory, const QByteArray& path)
    : reader_(std::move(reader)), directory_(std::move(directory)) {
  lines_.add(
      {kOk, kIndexType, {}, "<pre>", {}, "  <b>Index of: " + shownName(path) + "</b><hr size=0>"});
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
  switch (entry.look) {
  case EntryLook::LeftOut:
    break;
  case EntryLook::Failed:
    ended_ = true;
    failWith(entry.error);
    return lines_.take();
  case EntryLook::PlainDirectory:
    return ResponsePiece{"    <b><a href=\"" + hrefFor(*name) + "\">[" + shownName(*name) +
                             "]</a></b>\r\n",
                         false,
                         {}};
  case EntryLook::Listed:
    return ResponsePiece{
        "    <a href=\"" + hrefFor(*name) + "\">" + shownName(*name) + "</a>\r\n", false, {}};
  }
  return ResponsePiece{};
}

void IndexBody::failWith(int error) {
  lines_ = indexErrorLines(error);
}

} // namespace vantelo
