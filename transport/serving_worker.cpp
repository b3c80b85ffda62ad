#include "transport/serving_worker.h"

#include <QEventLoop>
#include <QMetaObject>

namespace vantelo {

ServingWorker::~ServingWorker() {
  if (!Thread.joinable()) {
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Changed.notify_all();
  Thread.join();
}

void ServingWorker::run(const std::function<void()>& job) {
  QEventLoop loop;
  const uint64_t number = enqueue([&job, &loop] {
    job();
    // Queued: the loop quits on its own thread, once it is running.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The quit is posted within the job; wait until the worker has let go of it too.
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this, number] { return Finished >= number; });
}

void ServingWorker::post(std::function<void()> job) {
  (void)enqueue(std::move(job));
}

uint64_t ServingWorker::enqueue(std::function<void()> job) {
  uint64_t number = 0;
  {
    const std::lock_guard<std::mutex> guard(Lock);
    if (!Thread.joinable()) {
      Thread = std::thread(&ServingWorker::serve, this);
    }
    Queue.push_back(std::move(job));
    number = ++Queued;
  }
  Changed.notify_all();
  return number;
}

void ServingWorker::serve() {
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Changed.wait(guard, [this] { return !Queue.empty() || Stopping; });
    if (Stopping) {
      return;
    }
    std::function<void()> job = std::move(Queue.front());
    Queue.pop_front();
    guard.unlock();
    job();
    job = nullptr;
    guard.lock();
    ++Finished;
    Changed.notify_all();
  }
}

} // namespace vantelo
