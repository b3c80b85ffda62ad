#pragma once

#include "station/live_encoder.h"

#include <QBasicTimer>
#include <QElapsedTimer>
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

/// Produces the live view's pictures: while anyone watches, it publishes a picture of the
/// camera at the live rate, encoded once, to the feed; while nobody watches it does nothing at
/// all. A preview frame that comes in time is the picture; otherwise it grabs a frame of its own
/// from the station's capture window. Grabs run on the station's thread between its other
/// events, never inside the capture's own grab, so the capture keeps its pace and its frames.
class LiveCamera : public QObject {
  Q_OBJECT

public:
  LiveCamera(LiveFeed& feed, const StationState& state, const LiveOptions& options,
             QObject* parent = nullptr);

  /// Grabs, encodes and publishes one picture now. False when there was none to publish (no
  /// camera, a capture grab under way, a frame that does not convert).
  bool publishPicture();

  /// The library may have delivered a preview frame into its image buffer: while anyone
  /// watches, one that comes no more than a quarter of the live interval early is published in
  /// place of the next grab.
  void frameDelivered();

protected:
  void timerEvent(QTimerEvent* event) override;

private:
  void viewersChanged(int viewers);
  /// The tick of the live rate: a grab, unless a preview frame is due soon enough to serve.
  void tick();
  /// Gives the library's image buffer room for a whole frame of the camera's format.
  [[nodiscard]] bool holdsWholeFrames(const FrameFormat& format);
  /// Encodes the frame in the library's image buffer and publishes it.
  [[nodiscard]] bool publishImage(const FrameFormat& format);
  [[nodiscard]] bool cameraReady() const;
  [[nodiscard]] FrameFormat cameraFormat() const;
  /// The next tick one live interval after the picture just published (or tried).
  void rearm();

  LiveFeed& feed_;
  const StationState& state_;
  int intervalMs_;
  LiveEncoder encoder_;
  QBasicTimer timer_;
  QElapsedTimer clock_;
  /// When the last picture was published and the last preview frame seen, on clock_.
  qint64 publishedAt_ = 0;
  qint64 previewSeenAt_ = -1;
  /// The library's number of the frame last published or looked at.
  int32_t frameNumber_ = -1;
  std::vector<uint8_t> frame_;
  /// The size the library's image buffer was given last; 0 when it must be given again.
  int32_t imageBufferBytes_ = 0;
};

} // namespace vantelo
