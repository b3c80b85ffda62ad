#include "webserver/local_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// Entries whose attributes cannot be read for these reasons are left out of an index; ENOENT
/// covers an entry that went between enumeration and reading (the picture's temporary file).
constexpr std::array kLeftOutErrors{EACCES, ENAMETOOLONG, EILSEQ, ENOENT, ELOOP};

const char* orRoot(const QByteArray& path) {
  return path.isEmpty() ? "/" : path.constData();
}

} // namespace

QByteArray describeError(int error) {
  return QByteArray(std::strerror(error));
}

PathAttributes readAttributes(const QByteArray& localPath) {
  struct stat status {};
  if (::stat(orRoot(localPath), &status) != 0) {
    return {false, errno};
  }
  return {S_ISDIR(status.st_mode), 0};
}

ResolvedPath resolveInside(const QByteArray& homeDir, const QByteArray& localPath) {
  const auto resolved = [](const QByteArray& path) -> ResolvedPath {
    char buffer[PATH_MAX];
    if (::realpath(orRoot(path), buffer) == nullptr) {
      return {{}, errno};
    }
    return {QByteArray(buffer), 0};
  };
  ResolvedPath home = resolved(homeDir);
  if (home.error != 0) {
    return home;
  }
  ResolvedPath target = resolved(localPath);
  if (target.error != 0) {
    return target;
  }
  const bool inside = home.path == "/" || target.path == home.path ||
                      (target.path.startsWith(home.path) && target.path[home.path.size()] == '/');
  return inside ? target : ResolvedPath{{}, ENOENT};
}

EntryAttributes readEntry(const QByteArray& directory, const QByteArray& name) {
  if (name.startsWith('.')) {
    return {EntryLook::LeftOut, 0};
  }
  const QByteArray path = directory + '/' + name;
  struct stat link {};
  if (::lstat(path.constData(), &link) != 0) {
    const int error = errno;
    const bool leftOut =
        std::find(kLeftOutErrors.begin(), kLeftOutErrors.end(), error) != kLeftOutErrors.end();
    return {leftOut ? EntryLook::LeftOut : EntryLook::Failed, error};
  }
  struct stat target = link;
  if (S_ISLNK(link.st_mode) && ::stat(path.constData(), &target) != 0) {
    return {EntryLook::LeftOut, errno};
  }
  if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    return {EntryLook::LeftOut, 0};
  }
  const bool furtherAttribute = S_ISLNK(link.st_mode) || (target.st_mode & S_IWUSR) == 0;
  return {S_ISDIR(target.st_mode) && !furtherAttribute ? EntryLook::PlainDirectory
                                                       : EntryLook::Listed,
          0};
}

std::pair<std::optional<DirectoryReader>, int> DirectoryReader::open(const QByteArray& directory) {
  DIR* dir = ::opendir(orRoot(directory));
  if (dir == nullptr) {
    return {std::nullopt, errno};
  }
  return {DirectoryReader(dir), 0};
}

std::optional<QByteArray> DirectoryReader::next() {
  errno = 0;
  const dirent* entry = ::readdir(dir_.get());
  if (entry == nullptr) {
    error_ = errno;
    return std::nullopt;
  }
  return QByteArray(entry->d_name);
}

std::pair<std::optional<FileReader>, int> FileReader::open(const QByteArray& file) {
  // Non-blocking, so that a named pipe in the served tree cannot stall the whole server.
  const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return {std::nullopt, errno};
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return {std::nullopt, error};
  }
  return {FileReader(fd, S_ISREG(status.st_mode) ? status.st_size : 0), 0};
}

std::optional<FileReader> FileReader::openBeneath(const QByteArray& homeDir,
                                                  const QByteArray& path) {
  qsizetype begin = 0;
  qsizetype end = path.size();
  while (begin < end && path[begin] == '/') {
    ++begin;
  }
  while (end > begin && path[end - 1] == '/') {
    --end;
  }
  if (begin == end || homeDir.isEmpty()) {
    return std::nullopt;
  }
  const int home = ::open(homeDir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (home < 0) {
    return std::nullopt;
  }
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const QByteArray relative = path.sliced(begin, end - begin);
  const auto fd =
      static_cast<int>(::syscall(SYS_openat2, home, relative.constData(), &how, sizeof how));
  ::close(home);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return FileReader(fd, S_ISREG(status.st_mode) ? status.st_size : 0);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), length_(other.length_) {}

FileReader::~FileReader() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int FileReader::appendTo(QByteArray& into, qsizetype count) {
  const qsizetype at = into.size();
  into.resize(at + count);
  qsizetype done = 0;
  while (done < count) {
    const ssize_t got =
        ::read(fd_, into.data() + at + done, static_cast<std::size_t>(count - done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      const int error = got < 0 ? errno : EIO;
      into.truncate(at);
      return error;
    }
    done += got;
  }
  return 0;
}

} // namespace vantelo
