/*
 * Passes socket readiness from an epoll set to one callback. Each Interest adds, changes or
 * removes its socket in the set as its wishes change; when any watched socket is ready the epoll
 * descriptor itself becomes readable, the notifier fires, and dispatch hands each event's key to
 * ready_.
 */
#include "webserver/readiness_set.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/epoll.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// Ready sockets taken per wake-up; more stay ready and wake the loop again.
constexpr int kEventsPerWake = 64;

} // namespace

ReadinessSet::ReadinessSet(Ready ready, QObject* parent)
    : QObject(parent), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      notifier_(epoll_, QSocketNotifier::Read), ready_(std::move(ready)) {
  if (epoll_ < 0) {
    qFatal("no epoll set for the web server's sockets: %s", strerror(errno));
  }
  connect(&notifier_, &QSocketNotifier::activated, this, &ReadinessSet::dispatch);
}

ReadinessSet::~ReadinessSet() {
  // The notifier stops first, so that the event loop never watches a descriptor that is already
  // closed.
  notifier_.setEnabled(false);
  ::close(epoll_);
}

void ReadinessSet::Interest::set(bool read, bool write) {
  if (read == read_ && write == write_) {
    return;
  }
  const bool wasWatched = read_ || write_;
  read_ = read;
  write_ = write;
  epoll_event event{};
  event.events = (read ? EPOLLIN : 0U) | (write ? EPOLLOUT : 0U);
  event.data.u64 = static_cast<std::uint64_t>(key_);
  // From nothing to reading adds the socket, from reading to reading and writing modifies it, and
  // dropping both removes it.
  const int operation = !read && !write ? EPOLL_CTL_DEL
                        : wasWatched    ? EPOLL_CTL_MOD
                                        : EPOLL_CTL_ADD;
  ::epoll_ctl(set_.epoll_, operation, descriptor_, &event);
}

void ReadinessSet::dispatch() {
  std::array<epoll_event, kEventsPerWake> events{};
  // A zero timeout keeps the event loop from blocking here; on a failure the count is -1 and the
  // loop below does nothing.
  const int count = ::epoll_wait(epoll_, events.data(), kEventsPerWake, 0);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
    // The kernel reports these two even when they were not asked for.
    const bool failed = (what & (EPOLLERR | EPOLLHUP)) != 0;
    ready_(static_cast<quint64>(events[static_cast<std::size_t>(i)].data.u64),
           failed || (what & EPOLLIN) != 0, failed || (what & EPOLLOUT) != 0);
  }
}

} // namespace vantelo
