#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantelo {

/// One long-lived thread that runs blocking work for the GUI thread. `run` hands a job over and
/// waits for it with the caller's event loop turning, so ticks and the web server are served
/// while the job blocks; the thread is started with the first job and joined on destruction, so
/// an action costs a hand-over and a wake-up, not a thread start.
class ServingWorker {
public:
  ServingWorker() = default;
  ~ServingWorker();
  ServingWorker(const ServingWorker&) = delete;
  ServingWorker& operator=(const ServingWorker&) = delete;

  /// Runs `job` on the worker thread and returns when it has finished. Not re-entrant: the caller
  /// refuses a second job while one runs.
  void run(const std::function<void()>& job);

private:
  void serve();

  std::mutex Lock;
  std::condition_variable Changed;
  const std::function<void()>* Pending = nullptr; ///< guarded by Lock
  bool Stopping = false;                          ///< guarded by Lock
  std::thread Thread;
};

} // namespace vantelo
