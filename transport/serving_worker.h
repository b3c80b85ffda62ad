#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantelo {

/// One long-lived thread that runs blocking work for the GUI thread, one job after the other in
/// the order they were handed over. `run` hands a job over and waits for it with the caller's
/// event loop turning, so ticks and the web server are served while the job blocks; `post` hands
/// one over and returns at once, for work whose result comes back as an event. The thread is
/// started with the first job and joined on destruction, so a job costs a hand-over and a
/// wake-up, not a thread start.
class ServingWorker {
public:
  ServingWorker() = default;
  /// Waits for the job that runs; jobs posted and not yet started are dropped.
  ~ServingWorker();
  ServingWorker(const ServingWorker&) = delete;
  ServingWorker& operator=(const ServingWorker&) = delete;

  /// Runs `job` on the worker thread and returns when it has finished. Not re-entrant: the caller
  /// refuses a second job while one runs.
  void run(const std::function<void()>& job);
  /// Queues `job` for the worker thread and returns at once.
  void post(std::function<void()> job);

private:
  /// Queues `job` and returns its number in the order of jobs.
  uint64_t enqueue(std::function<void()> job);
  void serve();

  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::function<void()>> Queue; ///< guarded by Lock
  uint64_t Queued = 0;                     ///< jobs ever queued, guarded by Lock
  uint64_t Finished = 0;                   ///< jobs run and released, guarded by Lock
  bool Stopping = false;                   ///< guarded by Lock
  std::thread Thread;
};

} // namespace vantelo
