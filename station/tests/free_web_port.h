#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

namespace vantelo::test {

/// A port nothing listens on now that the 16-bit signed WebServerPort setting can name, or 0.
/// The system hands out its own ephemeral ports above 32767, so only a search finds one; starting
/// from the process id keeps test programs run side by side apart.
inline quint16 FreeWebPort() {
  for (int port = 20000 + static_cast<int>(QCoreApplication::applicationPid() % 10000);
       port <= 32767; ++port) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::Any, static_cast<quint16>(port))) {
      return static_cast<quint16>(port);
    }
  }
  return 0;
}

} // namespace vantelo::test
