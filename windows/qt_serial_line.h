#pragma once

#include "interfaces/serial_line.h"

class QSerialPort;

namespace vantelo {

/// The switch box's line over QSerialPort at 2400 baud, 8 data bits, no parity, 1 stop bit, no
/// flow control. A CommPort text that is a number N names /dev/ttyS{N-1}; a text that is a device
/// path is used as it is.
class QtSerialLine final : public SerialLine {
public:
  bool send(const QString& commPort, const QByteArray& bytes) override;
  QString lastError() const override { return error_; }

  /// The device a CommPort text names; empty when it names none.
  static QString devicePath(const QString& commPort);
  /// Opens `port` for writing with the switch box's line settings.
  static bool openForSwitchBox(QSerialPort& port);

private:
  QString error_;
};

} // namespace vantelo
