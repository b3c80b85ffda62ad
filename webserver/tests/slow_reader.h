#pragma once

#include <QByteArray>

namespace vantelo::test {

/// A client socket of our own, outside the event loop, with a tiny receive buffer so that the
/// server's buffers fill as soon as it stops reading. It only ever talks to the loopback
/// network, from 127.0.0.1 or, as further client addresses, 127.0.0.2 and up.
class SlowReader {
public:
  static constexpr const char* kFirstAddress = "127.0.0.1";
  static constexpr const char* kSecondAddress = "127.0.0.2";

  SlowReader(quint16 port, const QByteArray& request, const char* from = kFirstAddress);
  ~SlowReader();
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  /// Blocks until the server closes; everything that arrived.
  QByteArray readToEnd();
  /// Without waiting: whether the server has closed and sent nothing before.
  bool closedWithoutData() const;
  /// Without waiting, appends up to `most` bytes of what has arrived.
  /// @return false once the server has closed and everything is read.
  bool readSome(QByteArray& into, qsizetype most);
  /// Sends more of the request.
  void send(const QByteArray& bytes);
  /// Shuts the sending side, as a client does that has nothing more to say.
  void shutdownSending();
  /// Shuts both sides; a `readToEnd` waiting on another thread returns.
  void hangUp();

private:
  int fd_;
};

} // namespace vantelo::test
