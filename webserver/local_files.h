#pragma once

#include <QByteArray>

#include <dirent.h>

#include <memory>
#include <optional>

// The file system as request handling sees it: attributes, directory entries and raw reads, each
// failure carried as an errno value so that its description can go into the response.

namespace vantelo {

/// The system's description of an errno value, for the "Server Error: " line.
QByteArray describeError(int error);

/// Whether the local path names a directory (an empty path is the root). Follows links.
/// @return the errno of the failure, or nothing on success.
struct PathAttributes {
  bool isDirectory = false;
  int error = 0;
};
PathAttributes readAttributes(const QByteArray& localPath);

/// Where a local path leads with its links followed. A location outside the home directory
/// (resolved the same way) is refused as ENOENT, so a link out of the tree looks like a missing
/// file, while links that stay inside it keep working.
struct ResolvedPath {
  QByteArray path;
  int error = 0;
};
ResolvedPath resolveInside(const QByteArray& homeDir, const QByteArray& localPath);

/// How a directory entry appears in an index. Dot-files count as hidden and are left out, as are
/// entries that are neither files nor directories (devices, pipes, sockets). A directory that is
/// a symbolic link or not writable by its owner carries a further attribute (link, read-only)
/// and is listed like a file.
enum class EntryLook { LeftOut, PlainDirectory, Listed, Failed };
struct EntryAttributes {
  EntryLook look = EntryLook::LeftOut;
  int error = 0;
};
EntryAttributes readEntry(const QByteArray& directory, const QByteArray& name);

/// An open directory stream; entries come in the order the file system gives them.
class DirectoryReader {
public:
  /// @return the reader, or the errno when the directory cannot be opened.
  static std::pair<std::optional<DirectoryReader>, int> open(const QByteArray& directory);
  /// The next entry's name; nothing at the end or on a failure (then `error()` is set).
  std::optional<QByteArray> next();
  int error() const { return error_; }

private:
  struct Closer {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  explicit DirectoryReader(DIR* dir) : dir_(dir) {}
  std::unique_ptr<DIR, Closer> dir_;
  int error_ = 0;
};

/// A file open for raw reading; closed when the reader goes.
class FileReader {
public:
  /// @return the reader, or the errno when the file cannot be opened.
  static std::pair<std::optional<FileReader>, int> open(const QByteArray& file);
  /// The file a request's decoded Path names below the home directory, opened in one lookup
  /// that the system keeps inside the directory: the common case, a picture, without resolving
  /// the names in user space. Nothing when the Path leads to a directory, through an absolute
  /// link or a link out of the tree, or fails in any way; `resolveInside` then decides, and says
  /// why.
  static std::optional<FileReader> openBeneath(const QByteArray& homeDir, const QByteArray& path);
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&&) = delete;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  /// The file's length in bytes when it was opened.
  qint64 length() const { return length_; }
  int descriptor() const { return fd_; }
  /// Reads exactly `count` bytes and appends them to `into`; on a failure `into` is as it was.
  /// @return 0, or the errno of the failure (EIO for a file that ended early).
  int appendTo(QByteArray& into, qsizetype count);

private:
  FileReader(int fd, qint64 length) : fd_(fd), length_(length) {}
  int fd_;
  qint64 length_;
};

} // namespace vantelo
