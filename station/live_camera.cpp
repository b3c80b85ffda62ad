#include "station/live_camera.h"

#include "korrin32.h"
#include "station/station_state.h"
#include "webserver/live_feed.h"

#include <QTimerEvent>

#include <algorithm>

namespace vantelo {

namespace {

/// The fastest rate the live view asks for; the cameras here stream at 30 frames a second.
constexpr int32_t kMostFrameRate = 30;

} // namespace

LiveCamera::LiveCamera(LiveFeed& feed, const StationState& state, const LiveOptions& options,
                       QObject* parent)
    : QObject(parent), feed_(feed), state_(state),
      intervalMs_(1000 / std::clamp(options.frameRate, 1, kMostFrameRate)),
      encoder_(options.size, options.quality) {
  connect(&feed_, &LiveFeed::viewersChanged, this, &LiveCamera::viewersChanged);
}

void LiveCamera::viewersChanged(int viewers) {
  if (viewers == 0) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    timer_.start(intervalMs_, Qt::PreciseTimer, this);
    // The first viewer sees a picture at once rather than after a whole interval.
    static_cast<void>(publishPicture());
  }
}

void LiveCamera::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_.timerId()) {
    static_cast<void>(publishPicture());
  } else {
    QObject::timerEvent(event);
  }
}

bool LiveCamera::publishPicture() {
  // Inside the capture's grab (its switch-box wait turns the loop) the frame is the capture's.
  if (state_.GrabBusy || !state_.VideoReady || state_.CaptureWindowHandle == 0) {
    return false;
  }
  FrameFormat format;
  GetVidDevHW(state_.CaptureWindowHandle, &format.width, &format.height, &format.bitCount,
              &format.compression);
  if (format.width <= 0 || format.height <= 0) {
    return false;
  }
  // Room for a whole frame of any format the live view takes, 24-bit being the largest.
  const int64_t frameBytes = int64_t{format.width} * format.height * 3;
  if (frameBytes > INT32_MAX) {
    return false;
  }
  const auto needed = std::max(static_cast<int32_t>(frameBytes), kPictureBufferBytes);
  if (imageBufferBytes_ < needed) {
    // The station's own grabs read at most their buffer's size from it, so a larger library
    // buffer changes nothing for them.
    if (MIPTVInitImageBuf(needed) != 0) {
      return false;
    }
    imageBufferBytes_ = needed;
    frame_.resize(static_cast<std::size_t>(needed));
  }
  if (MIPTVGrabFrame(state_.CaptureWindowHandle) == 0) {
    return false;
  }
  const int32_t length = MIPTVGetImage(frame_.data(), static_cast<int32_t>(frame_.size()));
  if (length <= 0) {
    // Someone gave the library a smaller buffer since (a reopened camera): give it again.
    imageBufferBytes_ = 0;
    return false;
  }
  QByteArray picture = encoder_.encode(frame_.data(), length, format);
  if (picture.isEmpty()) {
    return false;
  }
  feed_.publish(std::move(picture));
  return true;
}

} // namespace vantelo
