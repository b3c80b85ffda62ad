#include "picture/timelapse_maker.h"

#include <linux/ioprio.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace vantelo {

namespace {

constexpr int kLowestNice = 19;

/// Leaves the processor and the disk to everything else, the capture first. On Linux both are
/// properties of the thread, and the encoder's own threads, started from this one, inherit them.
void YieldToEverythingElse() {
  const pid_t self = ::gettid();
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), kLowestNice);
  ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, self, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
  ::pthread_setname_np(::pthread_self(), "timelapse");
}

} // namespace

TimelapseMaker::~TimelapseMaker() {
  if (stop_) {
    *stop_ = true;
  }
  wait();
}

bool TimelapseMaker::start(const QString& archiveDirectory, QDate day, const FilmOptions& options) {
  if (film_.valid()) {
    return false;
  }
  stop_ = std::make_shared<std::atomic<bool>>(false);
  film_ = std::async(std::launch::async, [stop = stop_, archiveDirectory, day, options] {
    YieldToEverythingElse();
    return MakeDayFilm(archiveDirectory, day, options, [&stop](int, int) { return !*stop; });
  });
  return true;
}

std::optional<FilmResult> TimelapseMaker::finished() {
  if (!film_.valid() || film_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return std::nullopt;
  }
  return film_.get();
}

void TimelapseMaker::wait() const {
  if (film_.valid()) {
    film_.wait();
  }
}

} // namespace vantelo
