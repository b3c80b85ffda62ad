#include "atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel32 {
namespace {

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = mkstemp(path_.data());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) {
      close(fd_);
    }
    if (!committed_ && fd_ >= 0) {
      unlink(path_.c_str());
    }
  }

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool writeAll(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(fd_, data, size);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  bool renameOver(const char* target) {
    if (close(fd_) != 0) {
      fd_ = -1;
      unlink(path_.c_str());
      return false;
    }
    fd_ = -1;
    if (rename(path_.c_str(), target) != 0) {
      unlink(path_.c_str());
      return false;
    }
    committed_ = true;
    return true;
  }

private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A replaced picture keeps its mode, so a web server or uploader that could read the old one
// reads the new one; a new picture is readable by all, as pictures for publishing are.
mode_t modeFor(const char* target) {
  struct stat existing {};
  if (stat(target, &existing) == 0) {
    return existing.st_mode & 07777;
  }
  return 0644;
}

} // namespace

bool replaceFile(const char* path, const unsigned char* data, std::size_t size) {
  // Dot-files are hidden from the web server's listing, so the half-written picture never shows.
  TemporaryFile temporary(directoryOf(path) + "/.ostrel32-XXXXXX");
  if (!temporary.isOpen()) {
    return false;
  }
  if (fchmod(temporary.fd(), modeFor(path)) != 0 || !temporary.writeAll(data, size)) {
    return false;
  }
  return temporary.renameOver(path);
}

} // namespace ostrel32
