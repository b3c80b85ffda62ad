#include "webserver/local_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <linux/openat2.h>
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

/// The name under which a descriptor's object can be opened anew: the same object, whatever has
/// happened to the names that led to it since. In a buffer of its own, as every file served is
/// opened through it.
class DescriptorPath {
public:
  explicit DescriptorPath(int fd) {
    constexpr std::string_view kPrefix = "/proc/self/fd/";
    kPrefix.copy(text_.data(), kPrefix.size());
    // The buffer holds the longest number with room for the terminating zero, which it starts
    // with everywhere.
    std::to_chars(text_.data() + kPrefix.size(), text_.data() + text_.size() - 1, fd);
  }
  const char* get() const { return text_.data(); }

private:
  std::array<char, 32> text_{};
};

/// Where the system says a descriptor's object is; empty when it cannot tell.
QByteArray locationOf(int fd) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(DescriptorPath(fd).get(), buffer, sizeof buffer);
  return length > 0 && length < static_cast<ssize_t>(sizeof buffer)
             ? QByteArray(buffer, static_cast<qsizetype>(length))
             : QByteArray();
}

/// Whether the object of `fd` lies in the directory `directory` or below it.
bool isWithin(int directory, int fd) {
  const QByteArray home = locationOf(directory);
  const QByteArray target = locationOf(fd);
  if (home.isEmpty() || target.isEmpty()) {
    return false;
  }
  return home == "/" || target == home || (target.startsWith(home) && target[home.size()] == '/');
}

/// The object at `relative` below `directory`, opened to be looked at: a descriptor, or none with
/// errno set.
Descriptor openToLookAt(int directory, const QByteArray& relative, quint64 resolve) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = resolve;
  return Descriptor(
      static_cast<int>(::syscall(SYS_openat2, directory, relative.constData(), &how, sizeof how)));
}

/// The object at `relative` below `base` with its links followed, opened to be looked at when
/// it lies within `home` (resolved the same way); none otherwise, with errno set: ENOENT for an
/// object outside, so that a link out of the tree looks like a missing file.
Descriptor openWithin(int home, int base, const QByteArray& relative) {
  // The common case in one lookup that the system keeps inside the base directory.
  Descriptor opened = openToLookAt(base, relative, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
  if (!opened.isOpen() && (errno == EXDEV || errno == ENOSYS)) {
    // A link the system does not follow beneath it (an absolute one, or one that steps out):
    // followed freely, and then judged by where the descriptor it gave really is.
    opened = Descriptor(::openat(base, relative.constData(), O_PATH | O_CLOEXEC));
    if (opened.isOpen() && !isWithin(home, opened.get())) {
      opened = Descriptor();
      errno = ENOENT;
    }
  }
  return opened;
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

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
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

EntryAttributes DirectoryReader::entry(const QByteArray& name) const {
  if (name.startsWith('.')) {
    return {EntryLook::LeftOut, 0};
  }
  const int directory = ::dirfd(dir_.get());
  struct stat link {};
  if (::fstatat(directory, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    const bool leftOut =
        std::find(kLeftOutErrors.begin(), kLeftOutErrors.end(), error) != kLeftOutErrors.end();
    return {leftOut ? EntryLook::LeftOut : EntryLook::Failed, error};
  }
  struct stat target = link;
  if (S_ISLNK(link.st_mode)) {
    // A link is shown as what it leads to, and only when that is inside the tree: one that
    // leaves it is served as a missing file, and its size and time are no business of a reader.
    const Descriptor followed = openWithin(home_.get(), directory, name);
    if (!followed.isOpen() || ::fstat(followed.get(), &target) != 0) {
      return {EntryLook::LeftOut, errno};
    }
  }
  if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    return {EntryLook::LeftOut, 0};
  }
  const bool furtherAttribute = S_ISLNK(link.st_mode) || (target.st_mode & S_IWUSR) == 0;
  EntryLook look = EntryLook::File;
  if (S_ISDIR(target.st_mode)) {
    look = furtherAttribute ? EntryLook::DirectoryWithAttribute : EntryLook::Directory;
  }
  return {look, 0, target.st_size, target.st_mtim.tv_sec};
}

std::pair<std::optional<OpenedPath>, int> OpenedPath::open(const QByteArray& homeDir,
                                                           const QByteArray& path) {
  Descriptor home(::open(orRoot(homeDir), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!home.isOpen()) {
    return {std::nullopt, errno};
  }
  qsizetype begin = 0;
  while (begin < path.size() && path[begin] == '/') {
    ++begin;
  }
  const QByteArray relative = begin == path.size() ? QByteArray(".") : path.sliced(begin);
  Descriptor opened = openWithin(home.get(), home.get(), relative);
  if (!opened.isOpen()) {
    return {std::nullopt, errno};
  }
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0) {
    return {std::nullopt, errno};
  }
  struct stat homeStatus {};
  const bool isHome = S_ISDIR(status.st_mode) && ::fstat(home.get(), &homeStatus) == 0 &&
                      homeStatus.st_dev == status.st_dev && homeStatus.st_ino == status.st_ino;
  return {OpenedPath(std::move(opened), std::move(home), status, isHome), 0};
}

PathKind OpenedPath::kind() const {
  if (S_ISDIR(mode_)) {
    return PathKind::Directory;
  }
  return S_ISREG(mode_) ? PathKind::RegularFile : PathKind::Other;
}

Descriptor OpenedPath::reopen(int flags) const {
  return Descriptor(::open(DescriptorPath(fd_.get()).get(), flags | O_CLOEXEC));
}

std::pair<std::optional<FileReader>, int> OpenedPath::openFile() const {
  if (kind() != PathKind::RegularFile) {
    return {std::nullopt, EACCES};
  }
  // Non-blocking, as every descriptor of the server: a read never holds the whole server. The
  // object is the one looked at, so its length is the one seen then.
  Descriptor file = reopen(O_RDONLY | O_NONBLOCK);
  if (!file.isOpen()) {
    return {std::nullopt, errno};
  }
  return {FileReader(std::move(file), length_, modified_), 0};
}

std::pair<std::optional<DirectoryReader>, int> OpenedPath::openDirectory() const {
  Descriptor directory = reopen(O_RDONLY | O_DIRECTORY);
  if (!directory.isOpen()) {
    return {std::nullopt, errno};
  }
  // The entries' links are judged against the home directory, which the reader keeps open.
  Descriptor home(::fcntl(home_.get(), F_DUPFD_CLOEXEC, 0));
  if (!home.isOpen()) {
    return {std::nullopt, errno};
  }
  DIR* stream = ::fdopendir(directory.get());
  if (stream == nullptr) {
    return {std::nullopt, errno};
  }
  // The stream owns the descriptor from here on and closes it with itself.
  directory.release();
  return {DirectoryReader(stream, std::move(home)), 0};
}

int FileReader::appendTo(QByteArray& into, qsizetype count) {
  const qsizetype at = into.size();
  into.resize(at + count);
  qsizetype done = 0;
  while (done < count) {
    const ssize_t got =
        ::read(fd_.get(), into.data() + at + done, static_cast<std::size_t>(count - done));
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
