#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vantelo::test {

/// A tmpfs of a few kilobytes mounted on a temporary directory for the life of the fixture: a
/// disk that fills up, or turns read-only, when a test says so. Mounting needs root (CI runs as
/// root); where it is refused, mounted() is false and the test skips itself.
class SmallDisk {
public:
  explicit SmallDisk(int kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  QString path() const { return where_.path(); }
  /// Remounts the disk read-only; false when that is refused.
  bool makeReadOnly();
  /// Fills the disk with a file of its own until not one more byte fits; false when it could
  /// not even start.
  bool fill();

private:
  QTemporaryDir where_;
  bool mounted_ = false;
};

} // namespace vantelo::test

/// Skips the test when the disk could not be mounted.
#define REQUIRE_SMALL_DISK(disk)                                                                   \
  if (!(disk).mounted())                                                                           \
  QSKIP("mounting a tmpfs needs root")
