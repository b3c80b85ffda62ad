#include "webserver/response_bodies.h"

#include "webserver/request_rules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace vantelo {

namespace {

constexpr qsizetype kChunkSize = 16384;

const QByteArray kOk = "HTTP/1.0 200 OK";
const QByteArray kPartialContent = "HTTP/1.0 206 Partial Content";
const QByteArray kServerError = "HTTP/1.0 500 Server Error";
const QByteArray kNotFound = "HTTP/1.0 404 Not Found";
const QByteArray kForbidden = "HTTP/1.0 403 Forbidden";
const QByteArray kHtml = "Content-Type: text/html";
const QByteArray kIndexType = "Content-Type: text/html; charset=utf-8";

struct RefusalText {
  Refusal refusal;
  const char* status;
  const char* field;
  const char* description;
};

constexpr std::array kRefusals{
    RefusalText{Refusal::RefusedPath, "HTTP/1.0 500 Server Error", nullptr,
                "\"..\"'s not accepted in path."},
    RefusalText{Refusal::NotOriginForm, "HTTP/1.0 400 Bad Request", nullptr,
                "The request target must begin with \"/\"."},
    RefusalText{Refusal::RequestLineTooLong, "HTTP/1.0 414 URI Too Long", nullptr,
                "The request line is too long."},
    RefusalText{Refusal::NotFileOrDirectory, "HTTP/1.0 403 Forbidden", nullptr,
                "Only files and directories are served."},
    RefusalText{Refusal::MethodNotImplemented, "HTTP/1.0 501 Not Implemented", "Allow: GET, HEAD",
                "Only GET and HEAD are implemented."},
    RefusalText{Refusal::LoginRequired, "HTTP/1.0 401 Unauthorized",
                "WWW-Authenticate: Basic realm=\"Vantelo\", charset=\"UTF-8\"",
                "A user name and password are needed."},
    RefusalText{Refusal::TooManyLogins, "HTTP/1.0 429 Too Many Requests", "Retry-After: 60",
                "Too many failed logins; try again later."},
};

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

QByteArray errorDescription(int error) {
  return "Server Error: " + describeError(error);
}

/// The whole error response as text, also what follows a file's head when the file fails.
QByteArray errorText(int error) {
  return ResponseHead{errorStatusLine(error), {}}.bytes() + joinedLines({errorDescription(error)});
}

QByteArray indexErrorText(int error) {
  return joinedLines({kServerError, kHtml, {}, "Error: " + describeError(error)});
}

/// The widest an index's name column grows for its longest name.
constexpr qsizetype kWidestNameColumn = 48;
/// Blanks between an index's columns.
constexpr qsizetype kColumnGap = 2;

/// How many characters a name takes on the screen as an index shows it: its code points, each
/// byte that is not UTF-8 one U+FFFD.
qsizetype shownWidth(const QByteArray& name) {
  const QString text = QString::fromUtf8(name);
  return text.size() -
         std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

/// An entry's time in an index: local time, as the access log and the archive's names have it.
QByteArray indexTime(qint64 secondsSinceEpoch) {
  const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return QByteArray(text, length);
}

} // namespace

std::unique_ptr<ResponseBody> errorResponse(int error) {
  return std::make_unique<FixedResponse>(
      ResponseHead{errorStatusLine(error), {}},
      std::initializer_list<QByteArray>{errorDescription(error)});
}

std::unique_ptr<ResponseBody> refusalResponse(Refusal refusal) {
  const auto* text = std::find_if(kRefusals.begin(), kRefusals.end(),
                                  [refusal](const RefusalText& r) { return r.refusal == refusal; });
  ResponseHead head{text->status, {}};
  if (text->field != nullptr) {
    head.add({text->field});
  }
  return std::make_unique<FixedResponse>(
      std::move(head),
      std::initializer_list<QByteArray>{"Server Error: " + QByteArray(text->description)});
}

std::unique_ptr<ResponseBody> redirectResponse(const QByteArray& location) {
  return std::make_unique<FixedResponse>(
      ResponseHead{"HTTP/1.0 302 Found", {"Location: " + location}},
      std::initializer_list<QByteArray>{"Document moved."});
}

std::unique_ptr<ResponseBody> rangeNotSatisfiableResponse(qint64 length) {
  return std::make_unique<FixedResponse>(
      ResponseHead{"HTTP/1.0 416 Range Not Satisfiable",
                   {ContentRangeField({ByteRange::Kind::Unsatisfiable}, length)}},
      std::initializer_list<QByteArray>{
          "Server Error: The range lies beyond the end of the file."});
}

std::unique_ptr<ResponseBody> headOnly(const ResponseBody& response) {
  return std::make_unique<FixedResponse>(response.head(), std::initializer_list<QByteArray>{});
}

namespace {

/// What tells caches about the file: its time (never later than the response's own), the time
/// of the response, and for a rewritten file that a cached copy is checked before each use.
void addCacheFields(ResponseHead& head, const FileReader& reader, const FileFacts& facts) {
  head.add({"Last-Modified: ", HttpDateText(std::min(reader.modified(), facts.now)).view()});
  head.add({"Date: ", facts.date});
  if (facts.rewritten) {
    head.add({"Cache-Control: no-cache"});
  }
}

/// A file's head: 200 with the whole file, 206 with one part of it; both say that parts may be
/// asked for, so that a browser can seek in a film.
ResponseHead fileHead(const FileReader& reader, const FileFacts& facts, const ByteRange& range) {
  const bool part = range.kind == ByteRange::Kind::Part;
  ResponseHead head{part ? kPartialContent : kOk, {}};
  head.add({"Content-Type: ", facts.contentType});
  head.add({"Accept-Ranges: bytes"});
  if (part) {
    head.add({ContentRangeField(range, reader.length())});
  }
  head.add({"Content-Length: ", DecimalText(part ? range.count : reader.length()).view()});
  addCacheFields(head, reader, facts);
  return head;
}

/// What follows a file's bytes when the file fails at the offset `reached` of a body that would
/// have ended at `end`: the error response, unless with it the body would reach its
/// Content-Length and look complete.
QByteArray cutFileText(int error, qint64 reached, qint64 end) {
  QByteArray text = errorText(error);
  return reached + text.size() < end ? text : QByteArray();
}

} // namespace

std::unique_ptr<ResponseBody> notModifiedResponse(const FileReader& reader,
                                                  const FileFacts& facts) {
  ResponseHead head{"HTTP/1.0 304 Not Modified", {}};
  addCacheFields(head, reader, facts);
  return std::make_unique<FixedResponse>(std::move(head), std::initializer_list<QByteArray>{});
}

FileBody::FileBody(FileReader reader, const FileFacts& facts, const ByteRange& range)
    : ResponseBody(fileHead(reader, facts, range)), reader_(std::move(reader)) {
  const bool part = range.kind == ByteRange::Kind::Part;
  end_ = part ? range.first + range.count : reader_->length();
  remaining_ = part ? range.count : end_;
  withHead_ = remaining_ > 0 && remaining_ <= kChunkSize && (!part || range.first == 0);
  headBytes_ = head().bytes(withHead_ ? remaining_ : 0);
}

std::optional<ResponsePiece> FileBody::next() {
  if (!headBytes_.isEmpty()) {
    QByteArray head = std::exchange(headBytes_, {});
    if (!withHead_) {
      return ResponsePiece{std::move(head), false, {}};
    }
    // A small file goes out with its head in one buffer, from one read, and is closed at once.
    const auto count = static_cast<qsizetype>(std::exchange(remaining_, 0));
    const int readError = reader_->appendTo(head, count);
    reader_.reset();
    if (readError != 0) {
      failWith(readError, 0);
      return ResponsePiece{std::move(head), false, {}};
    }
    return ResponsePiece{std::move(head), true, {}};
  }
  if (std::optional<ResponsePiece> line = lines_.take()) {
    return line;
  }
  if ((!reader_ && !source_) || remaining_ == 0) {
    reader_.reset();
    source_.reset();
    return std::nullopt;
  }
  if (!source_) {
    // Its stretches share the file from here on.
    source_ = std::make_shared<FileSource>(
        std::move(*std::exchange(reader_, std::nullopt)),
        [end = end_](int error, qint64 reached) { return cutFileText(error, reached, end); });
  }
  const qint64 count = std::min<qint64>(remaining_, kChunkSize);
  const qint64 offset = end_ - remaining_;
  remaining_ -= count;
  ResponsePiece chunk{{}, true, FileStretch{source_, offset, count}};
  return chunk;
}

void FileBody::chunkFailed() {
  // Counted as gone out: the text follows only where it leaves the body short even so.
  failWith(ENOTCONN, end_ - remaining_);
}

void FileBody::failWith(int error, qint64 reached) {
  reader_.reset();
  source_.reset();
  lines_ = PendingLines();
  if (QByteArray text = cutFileText(error, reached, end_); !text.isEmpty()) {
    lines_.addBytes(std::move(text));
  }
}

IndexBody::IndexBody(DirectoryReader reader, const QByteArray& path, bool belowHome)
    : ResponseBody(ResponseHead{kOk, {kIndexType}}), reader_(std::move(reader)) {
  const QByteArray shownPath = shownName(path);
  QByteArray lines =
      head().bytes() + joinedLines({"<title>Index of " + shownPath + "</title>",
                                    "<pre>",
                                    {},
                                    "  <b>Index of: " + shownPath + "</b><hr size=0>"});
  if (belowHome) {
    lines += joinedLines({"    <a href=\"../\">../</a>"});
  }
  lines_.addBytes(std::move(lines));
}

std::unique_ptr<ResponseBody> IndexBody::failure(int error) {
  return std::make_unique<FixedResponse>(
      ResponseHead{kServerError, {kHtml}},
      std::initializer_list<QByteArray>{"Error: " + describeError(error)});
}

bool IndexBody::Entry::isDirectory() const {
  return attributes.look == EntryLook::Directory ||
         attributes.look == EntryLook::DirectoryWithAttribute;
}

std::optional<ResponsePiece> IndexBody::next() {
  if (std::optional<ResponsePiece> line = lines_.take()) {
    return line;
  }
  switch (stage_) {
  case Stage::Reading:
    gather();
    // A step that reads an entry sends nothing; the index goes out once all are read.
    return lines_.take().value_or(ResponsePiece{});
  case Stage::Listing:
    if (listed_ == entries_.size()) {
      stage_ = Stage::Ended;
      entries_ = {};
      lines_.add({"</pre>"});
      return lines_.take();
    }
    return ResponsePiece{lineFor(entries_[listed_++]), false, {}};
  case Stage::Ended:
    break;
  }
  return std::nullopt;
}

void IndexBody::gather() {
  if (const std::optional<QByteArray> name = reader_.next()) {
    const EntryAttributes attributes = reader_.entry(*name);
    if (attributes.look == EntryLook::Failed) {
      failWith(attributes.error);
    } else if (attributes.look != EntryLook::LeftOut) {
      entries_.push_back({*name, attributes});
    }
    return;
  }
  if (reader_.error() != 0) {
    failWith(reader_.error());
    return;
  }
  // Directories first, each group in the byte order of the names: a day of the archive, named
  // by the time of each picture, reads in the order the pictures were taken.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.isDirectory() != b.isDirectory() ? a.isDirectory() : a.name < b.name;
  });
  qsizetype widest = 0;
  for (const Entry& entry : entries_) {
    widest = std::max(widest, shownWidth(entry.name) + (entry.isDirectory() ? 1 : 0));
    if (!entry.isDirectory()) {
      sizeWidth_ = std::max(sizeWidth_, QByteArray::number(entry.attributes.size).size());
    }
  }
  // A longer name pushes its own columns out rather than widening every line.
  nameWidth_ = std::min(widest, kWidestNameColumn);
  sizeWidth_ = std::max<qsizetype>(sizeWidth_, 1);
  stage_ = Stage::Listing;
}

QByteArray IndexBody::lineFor(const Entry& entry) const {
  const bool directory = entry.isDirectory();
  const QByteArray slash = directory ? QByteArrayLiteral("/") : QByteArray();
  // A directory without a further attribute stands out in bold, as it always has.
  const bool bold = entry.attributes.look == EntryLook::Directory;
  QByteArray line = "    ";
  if (bold) {
    line += "<b>";
  }
  line +=
      "<a href=\"" + hrefFor(entry.name) + slash + "\">" + shownName(entry.name) + slash + "</a>";
  if (bold) {
    line += "</b>";
  }
  const qsizetype width = shownWidth(entry.name) + slash.size();
  line += QByteArray(std::max<qsizetype>(nameWidth_ - width, 0) + kColumnGap, ' ');
  const QByteArray size = directory ? QByteArray("-") : QByteArray::number(entry.attributes.size);
  line += QByteArray(std::max<qsizetype>(sizeWidth_ - size.size(), 0), ' ') + size;
  line += QByteArray(kColumnGap, ' ') + indexTime(entry.attributes.modified) + "\r\n";
  return line;
}

void IndexBody::failWith(int error) {
  lines_ = PendingLines();
  lines_.addBytes(indexErrorText(error));
}

} // namespace vantelo
