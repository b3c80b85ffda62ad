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
  if (!Thread.joinable()) {
    Thread = std::thread(&ServingWorker::serve, this);
  }
  QEventLoop loop;
  const std::function<void()> finished = [&job, &loop] {
    job();
    // Queued: the loop quits on its own thread, once it is running.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  };
  {
    const std::lock_guard<std::mutex> guard(Lock);
    Pending = &finished;
  }
  Changed.notify_all();
  loop.exec();
  // The quit is posted after the job; wait until the worker has let go of it too.
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return Pending == nullptr; });
}

void ServingWorker::serve() {
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Changed.wait(guard, [this] { return Pending != nullptr || Stopping; });
    if (Pending == nullptr) {
      return;
    }
    const std::function<void()>* job = Pending;
    guard.unlock();
    (*job)();
    guard.lock();
    Pending = nullptr;
    Changed.notify_all();
  }
}

} // namespace vantelo
