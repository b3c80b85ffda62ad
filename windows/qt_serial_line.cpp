/*
 * Sends bytes to a serial device, opening the port for each send() and closing it afterwards, so
 * no port is held between calls. A failed send() leaves its reason in error_, which the next one
 * clears first.
 */
#include "windows/qt_serial_line.h"

#include <QSerialPort>

namespace vantelo {

namespace {

constexpr int kWriteTimeoutMs = 2000;

} // namespace

// "3" gives /dev/ttyS2; "0", "COM1" and blank text give an empty path, which send() refuses.
QString QtSerialLine::devicePath(const QString& commPort) {
  QString text = commPort.trimmed();
  if (text.startsWith(QLatin1Char('/'))) {
    return text;
  }
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < 1) {
    return {};
  }
  return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

bool QtSerialLine::openForSwitchBox(QSerialPort& port) {
  port.setBaudRate(QSerialPort::Baud2400);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
  return port.open(QIODevice::WriteOnly);
}

bool QtSerialLine::send(const QString& commPort, const QByteArray& bytes) {
  error_.clear();
  const QString device = devicePath(commPort);
  if (device.isEmpty()) {
    error_ = QStringLiteral("names no serial device");
    return false;
  }
  QSerialPort port(device);
  if (!openForSwitchBox(port)) {
    error_ = port.errorString();
    return false;
  }
  const bool written =
      port.write(bytes) == bytes.size() && port.waitForBytesWritten(kWriteTimeoutMs);
  // The error is read before close(), because closing clears the port's error string.
  if (!written) {
    error_ = port.error() == QSerialPort::TimeoutError ? QStringLiteral("write timed out")
                                                       : port.errorString();
  }
  port.close();
  return written;
}

} // namespace vantelo
