#pragma once

#include <QByteArray>
#include <QString>

namespace vantelo {

/// The switch box's serial line: opened for one command and closed right after.
class SerialLine {
public:
  virtual ~SerialLine() = default;

  /// Opens the port named by the CommPort setting with the line settings "2400,N,8,1", writes
  /// the bytes as one output, waits until they are sent and closes the port.
  /// @return false when the port could not be opened or written.
  virtual bool send(const QString& commPort, const QByteArray& bytes) = 0;
  /// Why the last send failed, as the system says it; empty when it did not or no reason is known.
  virtual QString lastError() const { return {}; }
};

} // namespace vantelo
