#pragma once

#include <cstddef>
#include <sys/types.h>

namespace korrin::platform {

/// The calls through which the V4L2 driver reaches a device: libv4l2 (which also converts MJPEG
/// and YUYV cameras into the formats asked for), or a test's replacement.
struct V4l2Io {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  /// Waits until fd is readable: > 0 readable, 0 timed out, < 0 failed.
  int (*poll)(int fd, int timeoutMs);
  void* (*mmap)(void* start, std::size_t length, int prot, int flags, int fd, off_t offset);
  int (*munmap)(void* start, std::size_t length);
};

const V4l2Io& v4l2Io();

/// An ioctl through the current calls, asked again when a signal interrupts it.
int v4l2Ioctl(int fd, unsigned long request, void* argument);

/// Replaces the device calls; null restores libv4l2. For tests; call before connecting.
void setV4l2Io(const V4l2Io* io);

} // namespace korrin::platform
