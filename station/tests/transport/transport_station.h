#pragma once

#include "station_fakes.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace vantelo::test {

/// A running capture cycle over real transport controls. The camera is stood in for by the
/// fixture: whenever a tick captures (the shutter sound plays), it writes the next numbered
/// image to the image path and marks it pending, as a successful grab does.
struct TransportStation : StationRecorders {
  TransportStation(FtpControl& ftp, DialUpControl& ras);

  /// Runs one tick of tmrMain with the transports' steps, then lets the FTP action it started
  /// complete, as a server that answers within a tick does; true when it captured.
  bool tick();
  /// Runs one tick and returns at once, whatever the FTP control still does; true when it
  /// captured.
  bool tickAlone();
  /// The bytes of image `number`, distinct for every number, starting FFD8 and ending FFD9 as a
  /// JPEG does; all of the same size.
  static QByteArray image(int number);
  static constexpr int kImageBytes = 10 * 1024;

  QTemporaryDir directory;
  Settings settings;
  int imagesWritten = 0;
};

} // namespace vantelo::test
