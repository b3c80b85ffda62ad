#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vantelo {

/// What a request's Range header asks of a file, judged against the file's length.
struct ByteRange {
  enum class Kind {
    Whole,         ///< no usable range (none, several, another unit, bad syntax): the whole file
    Part,          ///< one stretch of the file: 206 Partial Content
    Unsatisfiable, ///< a stretch that starts beyond the end: 416
  };
  Kind kind = Kind::Whole;
  qint64 first = 0; ///< the stretch's first byte (Part)
  qint64 count = 0; ///< its bytes (Part)
};

/// The range `header` (the value of a Range header; empty when there was none) asks of a file of
/// `length` bytes: "bytes=FIRST-LAST" (LAST beyond the end is the end), "bytes=FIRST-",
/// "bytes=-SUFFIX" (the last SUFFIX bytes, the whole file when it is shorter). Several ranges, or
/// anything that is not one of these, answer with the whole file, as a server may.
ByteRange ByteRangeOf(QByteArrayView header, qint64 length);

/// The Content-Range field of a Part of a file of `length` bytes, or of an Unsatisfiable range.
QByteArray ContentRangeField(const ByteRange& range, qint64 length);

} // namespace vantelo
