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
/// How far past its expected time a preview frame is still waited for, for the timer's and
/// the dispatch's own lateness.
constexpr qint64 kPreviewLatenessMs = 5;

} // namespace

LiveCamera::LiveCamera(LiveFeed& feed, const StationState& state, const LiveOptions& options,
                       QObject* parent)
    : QObject(parent), feed_(feed), state_(state),
      intervalMs_(1000 / std::clamp(options.frameRate, 1, kMostFrameRate)),
      encoder_(options.size, options.quality) {
  clock_.start();
  connect(&feed_, &LiveFeed::viewersChanged, this, &LiveCamera::viewersChanged);
}

void LiveCamera::viewersChanged(int viewers) {
  if (viewers == 0) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    // The first viewer sees a picture at once rather than after a whole interval.
    static_cast<void>(publishPicture());
    rearm();
  }
}

void LiveCamera::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_.timerId()) {
    tick();
  } else {
    QObject::timerEvent(event);
  }
}

void LiveCamera::tick() {
  const qint64 now = clock_.elapsed();
  // A camera is read once for the preview and the live view alike: when the next preview
  // frame is due within half an interval, it is the picture, and a grab only if it fails to
  // come.
  if (previewSeenAt_ >= 0 && state_.PreviewRate > 0) {
    const qint64 previewDue = previewSeenAt_ + 1000 / state_.PreviewRate + kPreviewLatenessMs;
    if (previewDue > now && previewDue <= now + intervalMs_ / 2) {
      timer_.start(static_cast<int>(previewDue - now), Qt::PreciseTimer, this);
      return;
    }
  }
  static_cast<void>(publishPicture());
  rearm();
}

void LiveCamera::rearm() {
  const qint64 next = publishedAt_ + intervalMs_ - clock_.elapsed();
  timer_.start(static_cast<int>(std::clamp<qint64>(next, 1, intervalMs_)), Qt::PreciseTimer, this);
}

bool LiveCamera::cameraReady() const {
  // Inside the capture's grab (its switch-box wait turns the loop) the frame is the capture's.
  return !state_.GrabBusy && state_.VideoReady && state_.CaptureWindowHandle != 0;
}

FrameFormat LiveCamera::cameraFormat() const {
  FrameFormat format;
  GetVidDevHW(state_.CaptureWindowHandle, &format.width, &format.height, &format.bitCount,
              &format.compression);
  return format;
}

bool LiveCamera::holdsWholeFrames(const FrameFormat& format) {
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
  return true;
}

bool LiveCamera::publishPicture() {
  publishedAt_ = clock_.elapsed();
  if (!cameraReady()) {
    return false;
  }
  const FrameFormat format = cameraFormat();
  if (!holdsWholeFrames(format) || MIPTVGrabFrame(state_.CaptureWindowHandle) == 0) {
    return false;
  }
  frameNumber_ = MIPTVGetFrameNum();
  return publishImage(format);
}

void LiveCamera::frameDelivered() {
  if (!timer_.isActive()) {
    return;
  }
  const int32_t number = MIPTVGetFrameNum();
  if (number == frameNumber_) {
    return;
  }
  frameNumber_ = number;
  const qint64 now = clock_.elapsed();
  previewSeenAt_ = now;
  if (now - publishedAt_ < intervalMs_ - intervalMs_ / 4 || !cameraReady()) {
    return;
  }
  const FrameFormat format = cameraFormat();
  // A buffer too small for a whole frame holds a cut one; the next grab gives it room.
  const bool whole =
      imageBufferBytes_ > 0 && int64_t{format.width} * format.height * 3 <= imageBufferBytes_;
  if (whole) {
    publishedAt_ = now;
    static_cast<void>(publishImage(format));
    rearm();
  }
}

bool LiveCamera::publishImage(const FrameFormat& format) {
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
