#include "small_disk.h"

#include <QFile>

#include <sys/mount.h>

namespace vantelo::test {

SmallDisk::SmallDisk(int kilobytes) {
  const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
  mounted_ = ::mount("tmpfs", QFile::encodeName(where_.path()).constData(), "tmpfs", 0,
                     options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount2(QFile::encodeName(where_.path()).constData(), MNT_DETACH);
  }
}

bool SmallDisk::makeReadOnly() {
  return mounted_ && ::mount(nullptr, QFile::encodeName(where_.path()).constData(), nullptr,
                             MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace vantelo::test
