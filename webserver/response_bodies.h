#pragma once

#include "webserver/byte_ranges.h"
#include "webserver/local_files.h"
#include "webserver/response.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

// The responses that read the file system as they go: a file in 16384-byte chunks and a
// directory index line by line, so neither is ever held whole.

namespace vantelo {

/// The status line for a failure (404 Not Found for a missing path, 403 Forbidden for a denied
/// one, else 500 Server Error), (empty), "Server Error: " + the failure's description.
std::unique_ptr<ResponseBody> errorResponse(int error);

/// Requests answered without looking at the file system any further.
enum class Refusal {
  /// A Path holding "..", a control character or a malformed escape.
  RefusedPath,
  /// A request target that does not begin with "/".
  NotOriginForm,
  /// A request line longer than the listener delivers in one line.
  RequestLineTooLong,
  /// A path that leads to something other than a file or a directory (a pipe, a device).
  NotFileOrDirectory,
  /// Any method but GET and HEAD.
  MethodNotImplemented,
  /// No credentials, or wrong ones, while the server has accounts.
  LoginRequired,
  /// Too many failed logins from the client's address lately.
  TooManyLogins,
};
std::unique_ptr<ResponseBody> refusalResponse(Refusal refusal);

/// "302 Found" to `location`, for a directory asked for without its trailing "/".
std::unique_ptr<ResponseBody> redirectResponse(const QByteArray& location);
/// 416 for a range that starts beyond the end of a file of `length` bytes.
std::unique_ptr<ResponseBody> rangeNotSatisfiableResponse(qint64 length);

/// The head of `response` alone, as HEAD asks for.
std::unique_ptr<ResponseBody> headOnly(const ResponseBody& response);

/// What a file's response says besides the file's own length and time.
struct FileFacts {
  /// Chosen by the Path; text that lives as long as the program.
  QByteArrayView contentType;
  /// The time of the response, in seconds since the epoch and as the Date line's value.
  qint64 now = 0;
  QByteArray date;
  /// The file is rewritten over and over (the station's picture): caches ask before each use.
  bool rewritten = false;
};

/// "304 Not Modified" for a file that has not changed since the client's copy: the head alone,
/// with the lines that tell caches about the file.
std::unique_ptr<ResponseBody> notModifiedResponse(const FileReader& reader, const FileFacts& facts);

/// The status line, Content-Type, Accept-Ranges, for a part its Content-Range, Content-Length,
/// Last-Modified and Date (and Cache-Control for a rewritten file), then the file's bytes: a
/// small file read with its head into one piece, a larger one in stretches of 16384 bytes that
/// the system sends from the file. A failure to read or to hand over a chunk ends the body with
/// the error response, when the body stays shorter than its Content-Length with it; else the
/// connection closes after what went out. Either way a client sees the cut.
class FileBody : public ResponseBody {
public:
  /// @param reader the file, opened before anything went out, so that a file that cannot be
  ///        opened gets the error response alone.
  /// @param range the whole file (200), or one Part of it (206 with its Content-Range).
  FileBody(FileReader reader, const FileFacts& facts, const ByteRange& range = {});
  std::optional<ResponsePiece> next() override;
  void chunkFailed() override;

private:
  /// Ends the body where the file failed, at the offset `reached`.
  void failWith(int error, qint64 reached);

  /// The head until it is handed over.
  QByteArray headBytes_;
  PendingLines lines_;
  /// The file until its first stretch is handed over, which then shares it as its source.
  std::optional<FileReader> reader_;
  std::shared_ptr<FileSource> source_;
  /// Where what is handed over ends in the file, and what of it is still to be handed over.
  qint64 end_ = 0;
  qint64 remaining_ = 0;
  /// The file is small and sent whole from its start, where the reader stands after opening:
  /// it is read into the head's buffer.
  bool withHead_ = false;
};

/// The index of a directory that could be opened: its head, title and heading, a link to the
/// parent below the home directory, then one line per entry, directories first and each group
/// in the byte order of the names, with sizes and times in columns, then "</pre>". Entries are
/// read one per step before the first of them goes out, so a large directory takes many turns
/// of the event loop, never one long one. A failure on the way ends it with the index's own
/// error lines.
class IndexBody : public ResponseBody {
public:
  /// @param path the request's Path, decoded, shown in the title and heading.
  /// @param belowHome the directory is not the home directory, so it has a parent to link.
  IndexBody(DirectoryReader reader, const QByteArray& path, bool belowHome);
  std::optional<ResponsePiece> next() override;

  /// The error lines of an index: also the whole response when the directory cannot be opened
  /// for another reason than a denied access.
  static std::unique_ptr<ResponseBody> failure(int error);

private:
  struct Entry {
    QByteArray name;
    EntryAttributes attributes;
    bool isDirectory() const;
  };

  /// Reads the next entry; at the end of the directory, puts them in order and sizes the columns.
  void gather();
  QByteArray lineFor(const Entry& entry) const;
  void failWith(int error);

  DirectoryReader reader_;
  PendingLines lines_;
  std::vector<Entry> entries_;
  std::size_t listed_ = 0;
  qsizetype nameWidth_ = 0;
  qsizetype sizeWidth_ = 0;
  enum class Stage { Reading, Listing, Ended };
  Stage stage_ = Stage::Reading;
};

} // namespace vantelo
