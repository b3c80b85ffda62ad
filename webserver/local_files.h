#pragma once

#include <QByteArray>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <utility>

// The file system as request handling sees it: a requested path opened once, looked at and read
// through that one descriptor, directory entries and raw reads, each failure carried as an errno
// value so that its description can go into the response.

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

/// One open file descriptor, closed when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  /// Hands the descriptor over to another owner.
  void release() { fd_ = -1; }

private:
  int fd_;
};

/// How a directory entry appears in an index. Dot-files count as hidden and are left out, as are
/// entries that are neither files nor directories (devices, pipes, sockets). A directory that is
/// a symbolic link or not writable by its owner carries a further attribute (link, read-only),
/// which the index shows.
enum class EntryLook { LeftOut, Directory, DirectoryWithAttribute, File, Failed };
struct EntryAttributes {
  EntryLook look = EntryLook::LeftOut;
  int error = 0;
  /// Of what a link leads to: bytes, and the last change in seconds since the epoch. A link
  /// that leads out of the home directory is left out.
  qint64 size = 0;
  qint64 modified = 0;
};

/// An open directory stream; entries come in the order the file system gives them.
class DirectoryReader {
public:
  /// The next entry's name; nothing at the end or on a failure (then `error()` is set).
  std::optional<QByteArray> next();
  int error() const { return error_; }
  /// How the entry `name` of this directory appears in an index, read relative to the open
  /// directory, so that it is always an entry of the directory that was checked.
  EntryAttributes entry(const QByteArray& name) const;

private:
  friend class OpenedPath;
  struct Closer {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  DirectoryReader(DIR* dir, Descriptor home) : dir_(dir), home_(std::move(home)) {}
  std::unique_ptr<DIR, Closer> dir_;
  Descriptor home_;
  int error_ = 0;
};

/// A file open for raw reading; closed when the reader goes.
class FileReader {
public:
  /// The file's length in bytes when it was opened.
  qint64 length() const { return length_; }
  /// Its last change then, in seconds since the epoch.
  qint64 modified() const { return modified_; }
  int descriptor() const { return fd_.get(); }
  /// Reads exactly `count` bytes and appends them to `into`; on a failure `into` is as it was.
  /// @return 0, or the errno of the failure (EIO for a file that ended early).
  int appendTo(QByteArray& into, qsizetype count);

private:
  friend class OpenedPath;
  FileReader(Descriptor fd, qint64 length, qint64 modified)
      : fd_(std::move(fd)), length_(length), modified_(modified) {}
  Descriptor fd_;
  qint64 length_;
  qint64 modified_;
};

/// What a requested path turned out to be once opened.
enum class PathKind { Directory, RegularFile, Other };

/// A request's path opened below the home directory to be looked at, not read: the one
/// descriptor on which everything about the request is decided and through which the file or
/// the directory is then read. Its name is never looked up again, so a link swapped in the
/// meantime cannot lead anywhere else.
class OpenedPath {
public:
  /// Opens the decoded Path (leading separators dropped, an empty rest naming the home directory
  /// itself; a trailing separator asks for a directory) with its links followed. Whatever it
  /// leads to outside the home directory (resolved the same way) is refused as ENOENT, so a link
  /// out of the tree looks like a missing file, while links that stay inside it keep working.
  /// @return the opened path, or the errno of the failure.
  static std::pair<std::optional<OpenedPath>, int> open(const QByteArray& homeDir,
                                                        const QByteArray& path);

  PathKind kind() const;
  /// Whether it is the home directory itself, however the Path named it.
  bool isHome() const { return isHome_; }
  /// Opens the file for reading; for a regular file only, so that no pipe or device is ever
  /// opened (which could block or act). @return the reader, or the errno of the failure.
  std::pair<std::optional<FileReader>, int> openFile() const;
  /// Opens the directory for its entries. @return the reader, or the errno of the failure.
  std::pair<std::optional<DirectoryReader>, int> openDirectory() const;

private:
  OpenedPath(Descriptor fd, Descriptor home, const struct stat& status, bool isHome)
      : fd_(std::move(fd)), home_(std::move(home)), mode_(status.st_mode), length_(status.st_size),
        modified_(status.st_mtim.tv_sec), isHome_(isHome) {}
  /// Opens the object of `fd_` anew, for reading, without a lookup of any name.
  Descriptor reopen(int flags) const;

  Descriptor fd_;
  /// The home directory the path was opened below.
  Descriptor home_;
  mode_t mode_;
  qint64 length_;
  qint64 modified_;
  bool isHome_;
};

} // namespace vantelo
