/*
 * Mounts a tmpfs over a temporary directory, offers ways to make writes on it fail, and detaches
 * it at the end.
 */
#include "small_disk.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vantelo::test {

SmallDisk::SmallDisk(int kilobytes) {
  const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
  mounted_ = ::mount("tmpfs", QFile::encodeName(where_.path()).constData(), "tmpfs", 0,
                     options.constData()) == 0;
}

// Runs before where_ is destroyed, so the mount is detached before the temporary directory is
// removed; MNT_DETACH works even while files on it are open.
SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount2(QFile::encodeName(where_.path()).constData(), MNT_DETACH);
  }
}

bool SmallDisk::makeReadOnly() {
  return mounted_ && ::mount(nullptr, QFile::encodeName(where_.path()).constData(), nullptr,
                             MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool SmallDisk::fill() {
  const QByteArray path = QFile::encodeName(where_.path() + QStringLiteral("/filler"));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    return false;
  }
  // Pages while they fit, then single bytes into what is left of the last one.
  const QByteArray page(4096, 'f');
  // The chunk goes 4096, 1, 0; an interrupted write is tried again at the same size.
  for (qsizetype chunk = page.size(); chunk > 0; chunk = chunk > 1 ? 1 : 0) {
    while (::write(fd, page.constData(), static_cast<size_t>(chunk)) > 0 || errno == EINTR) {
    }
  }
  // Read before close(), which may set errno itself.
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

} // namespace vantelo::test
