#pragma once

#include <QByteArray>

namespace vantelo::test {

/// A client socket of our own, outside the event loop, with a tiny receive buffer so that the
/// server's buffers fill as soon as it stops reading. It only ever talks to 127.0.0.1.
class SlowReader {
public:
  SlowReader(quint16 port, const QByteArray& request);
  ~SlowReader();
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  /// Blocks until the server closes; everything that arrived.
  QByteArray readToEnd();
  /// Without waiting: whether the server has closed and sent nothing before.
  bool closedWithoutData() const;

private:
  int fd_;
};

} // namespace vantelo::test
