#include "platform/v4l2_io.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace korrin::platform {
namespace {

int pollReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs);
}

/// libv4l2's calls, bound when a device is first opened rather than when Korrin32 loads: the
/// library then stays loadable where libv4l2 is missing (the calls fall back to the plain system
/// calls, which serve cameras that deliver BGR24 or YVU9 themselves) and libv4l2's dependencies
/// are not relocated before a sanitizer's runtime is up.
struct Libv4l2 {
  int (*open)(const char*, int, ...) = nullptr;
  int (*close)(int) = nullptr;
  int (*ioctl)(int, unsigned long, ...) = nullptr;
  ssize_t (*read)(int, void*, std::size_t) = nullptr;
  void* (*mmap)(void*, std::size_t, int, int, int, off_t) = nullptr;
  int (*munmap)(void*, std::size_t) = nullptr;

  static const Libv4l2& instance() {
    static const Libv4l2 lib = load();
    return lib;
  }

private:
  template <typename F> static bool bind(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }

  static Libv4l2 load() {
    Libv4l2 lib;
    void* handle = dlopen("libv4l2.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr || !bind(handle, "v4l2_open", lib.open) ||
        !bind(handle, "v4l2_close", lib.close) || !bind(handle, "v4l2_ioctl", lib.ioctl) ||
        !bind(handle, "v4l2_read", lib.read) || !bind(handle, "v4l2_mmap", lib.mmap) ||
        !bind(handle, "v4l2_munmap", lib.munmap)) {
      return {&::open, &::close, &::ioctl, &::read, &::mmap, &::munmap};
    }
    return lib; // the handle stays open for the life of the process
  }
};

const V4l2Io libv4l2{
    [](const char* path, int flags) { return Libv4l2::instance().open(path, flags); },
    [](int fd) { return Libv4l2::instance().close(fd); },
    [](int fd, unsigned long request, void* argument) {
      return Libv4l2::instance().ioctl(fd, request, argument);
    },
    [](int fd, void* buffer, std::size_t size) {
      return Libv4l2::instance().read(fd, buffer, size);
    },
    pollReadable,
    [](void* start, std::size_t length, int prot, int flags, int fd, off_t offset) {
      return Libv4l2::instance().mmap(start, length, prot, flags, fd, offset);
    },
    [](void* start, std::size_t length) { return Libv4l2::instance().munmap(start, length); },
};

std::atomic<const V4l2Io*> current{&libv4l2};

} // namespace

const V4l2Io& v4l2Io() {
  return *current.load();
}

int v4l2Ioctl(int fd, unsigned long request, void* argument) {
  int r = 0;
  do {
    r = v4l2Io().ioctl(fd, request, argument);
  } while (r < 0 && errno == EINTR);
  return r;
}

void setV4l2Io(const V4l2Io* io) {
  current.store(io != nullptr ? io : &libv4l2);
}

} // namespace korrin::platform
