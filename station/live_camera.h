#pragma once

#include "station/live_encoder.h"

#include <QBasicTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantelo {

class LiveFeed;
struct StationState;

/// The live settings a camera producer needs.
struct LiveOptions {
  int32_t frameRate = 10;
  QString size;
  int32_t quality = 70;
};

/// Produces the live view's pictures: while anyone watches, it grabs a frame from the station's
/// capture window at the live rate, encodes it once and publishes it to the feed; while nobody
/// watches it does nothing at all. Grabs run on the station's thread between its other events,
/// never inside the capture's own grab, so the capture keeps its pace and its frames.
class LiveCamera : public QObject {
  Q_OBJECT

public:
  LiveCamera(LiveFeed& feed, const StationState& state, const LiveOptions& options,
             QObject* parent = nullptr);

  /// Grabs, encodes and publishes one picture now. False when there was none to publish (no
  /// camera, a capture grab under way, a frame that does not convert).
  bool publishPicture();

protected:
  void timerEvent(QTimerEvent* event) override;

private:
  void viewersChanged(int viewers);

  LiveFeed& feed_;
  const StationState& state_;
  int intervalMs_;
  LiveEncoder encoder_;
  QBasicTimer timer_;
  std::vector<uint8_t> frame_;
  /// The size the library's image buffer was given last; 0 when it must be given again.
  int32_t imageBufferBytes_ = 0;
};

} // namespace vantelo
