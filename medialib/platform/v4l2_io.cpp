#include "platform/v4l2_io.h"

#include <atomic>
#include <libv4l2.h>
#include <poll.h>

namespace korrin::platform {
namespace {

int pollReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs);
}

const V4l2Io libv4l2{
    [](const char* path, int flags) { return v4l2_open(path, flags); },
    [](int fd) { return v4l2_close(fd); },
    [](int fd, unsigned long request, void* argument) { return v4l2_ioctl(fd, request, argument); },
    [](int fd, void* buffer, std::size_t size) { return v4l2_read(fd, buffer, size); },
    pollReadable,
};

std::atomic<const V4l2Io*> current{&libv4l2};

} // namespace

const V4l2Io& v4l2Io() {
  return *current.load();
}

void setV4l2Io(const V4l2Io* io) {
  current.store(io != nullptr ? io : &libv4l2);
}

} // namespace korrin::platform
