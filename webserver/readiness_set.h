#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>

// The readiness of many sockets through one epoll set, which the event loop watches as a single
// descriptor. A connection that comes or goes then costs one system call, where a socket
// notifier of its own would make the loop rebuild its poll list and wake itself each time.

namespace vantelo {

class ReadinessSet : public QObject {
public:
  /// Called for each ready socket with the key it was watched under; `readable` also stands for
  /// a hang-up or an error, which a read reports, `writable` likewise for a send.
  using Ready = std::function<void(quint64 key, bool readable, bool writable)>;

  explicit ReadinessSet(Ready ready, QObject* parent = nullptr);
  ~ReadinessSet() override;

  ReadinessSet(const ReadinessSet&) = delete;
  ReadinessSet& operator=(const ReadinessSet&) = delete;

  /// What one socket is watched for; it leaves the set while it wants neither, so that a
  /// hang-up nobody waits for does not keep reporting.
  class Interest {
  public:
    Interest(ReadinessSet& set, int descriptor, quint64 key)
        : set_(set), descriptor_(descriptor), key_(key) {}
    void set(bool read, bool write);
    /// The descriptor is about to be closed, which takes it out of the set by itself; after this
    /// the interest reports nothing and costs no system call.
    void forget() { read_ = write_ = false; }
    bool reading() const { return read_; }
    bool writing() const { return write_; }

  private:
    ReadinessSet& set_;
    int descriptor_;
    quint64 key_;
    bool read_ = false;
    bool write_ = false;
  };

private:
  void dispatch();

  int epoll_;
  QSocketNotifier notifier_;
  Ready ready_;
};

} // namespace vantelo
