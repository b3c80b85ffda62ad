#include "platform/frame_tap.h"

namespace korrin::platform {

void FrameTap::set(const FrameTapRequest& request, Clock::time_point now) {
  const bool on = request.callback != nullptr && request.interval.count() > 0;
  callback_ = on ? request.callback : nullptr;
  context_ = on ? request.context : nullptr;
  interval_ = on ? request.interval : std::chrono::milliseconds(0);
  due_ = now;
  last_.reset();
}

FrameTap::Clock::time_point
FrameTap::earliestPreviewFrame(std::chrono::milliseconds previewInterval) const {
  if (!last_) {
    return Clock::time_point::min();
  }
  // Beside a slower preview the tap's own grabs keep the rate; a preview frame half an interval
  // after one of them is taken early, so that the next own grab falls between preview frames
  // and the following preview frame serves. Against a preview at least as fast, frames a
  // little early (cameras' and timers' jitter) serve, and the tap never runs faster than asked.
  if (previewInterval > interval_) {
    return *last_ + interval_ / 2;
  }
  return *last_ + interval_ - interval_ / 8;
}

bool FrameTap::wantsPreviewFrame(Clock::time_point now,
                                 std::chrono::milliseconds previewInterval) const {
  return active() && now >= earliestPreviewFrame(previewInterval);
}

std::optional<FrameTap::Clock::time_point>
FrameTap::nextOwnGrab(std::optional<PreviewSchedule> preview) const {
  if (!active() || (preview && preview->interval <= interval_)) {
    return std::nullopt;
  }
  const Clock::time_point due = last_ ? *last_ + interval_ : due_;
  // A preview frame up to half an interval late still serves: one frame a little late costs
  // the tap less than a grab of its own beside a preview frame.
  if (preview && preview->next >= earliestPreviewFrame(preview->interval) &&
      preview->next <= due + interval_ / 2) {
    return std::nullopt;
  }
  return due;
}

void FrameTap::hand(std::int32_t window, const VideoFormat& format,
                    std::span<const std::uint8_t> bytes, Clock::time_point now) {
  if (!active()) {
    return;
  }
  last_ = now;
  const KORRIN32_FORMAT described{format.width, format.height, format.bitCount,
                                  static_cast<std::int32_t>(format.compression)};
  callback_(window, &described, bytes.data(), static_cast<std::int32_t>(bytes.size()), context_);
}

void FrameTap::missed(Clock::time_point now) {
  if (active()) {
    last_ = now;
  }
}

} // namespace korrin::platform
