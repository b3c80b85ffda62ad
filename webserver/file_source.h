#pragma once

#include "webserver/local_files.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace vantelo {

/// An open file whose stretches the listener sends to a socket straight from the file system,
/// and the text that takes the place of the rest of it when the system cannot read it to the
/// end. The stretches of one file share it; it stays open until the last of them has gone out.
class FileSource {
public:
  /// What goes out in place of the rest when the file fails after `reached` of its bytes.
  using FailureText = std::function<QByteArray(int error, qint64 reached)>;

  FileSource(FileReader reader, FailureText failureText)
      : reader_(std::move(reader)), failureText_(std::move(failureText)) {}

  FileReader& reader() { return reader_; }
  bool failed() const { return failed_; }
  /// The first failure ends every stretch of the file. @return what goes out in their place.
  QByteArray fail(int error, qint64 reached) {
    failed_ = true;
    return failureText_(error, reached);
  }

private:
  FileReader reader_;
  FailureText failureText_;
  bool failed_ = false;
};

/// A part of an open file handed over for sending.
struct FileStretch {
  std::shared_ptr<FileSource> source;
  qint64 offset = 0;
  qint64 length = 0;
};

} // namespace vantelo
