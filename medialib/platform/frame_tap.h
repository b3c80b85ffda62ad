#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "korrin32.h"
#include "platform/video_format.h"

namespace korrin::platform {

/// What KORRIN_CAP_SET_FRAME_TAP installs: a null callback or an interval of 0 removes the tap.
struct FrameTapRequest {
  MIPTVFrameTap callback = nullptr;
  void* context = nullptr;
  std::chrono::milliseconds interval{0};
};

/// When preview frames come: the next one, and the interval between them.
struct PreviewSchedule {
  std::chrono::steady_clock::time_point next;
  std::chrono::milliseconds interval;
};

/// A host's tap on a capture window's frames (`MIPTVSetFrameTap`): at most one frame an
/// interval, as the driver delivered it, on the host's thread. Preview frames serve the tap
/// wherever they come in time, so a tap beside preview grabs no more frames than the faster of
/// the two asks for: a preview at least as fast as the tap serves it alone; beside a slower one
/// the window grabs frames for the tap alone in between, and the tap's frames fall into step
/// with the preview's.
///
/// Pure schedule and hand-over: the capture window grabs, under its driver lock.
class FrameTap {
public:
  using Clock = std::chrono::steady_clock;

  /// Installs the request's tap, due at once from `now`, or removes it.
  void set(const FrameTapRequest& request, Clock::time_point now);
  [[nodiscard]] bool active() const { return callback_ != nullptr; }

  /// Whether a preview frame grabbed at `now`, of a preview at `previewInterval`, goes to the tap.
  [[nodiscard]] bool wantsPreviewFrame(Clock::time_point now,
                                       std::chrono::milliseconds previewInterval) const;
  /// When the window is to grab a frame for the tap alone, given the preview's schedule (none
  /// while preview is off); none when a preview frame will serve the tap.
  [[nodiscard]] std::optional<Clock::time_point>
  nextOwnGrab(std::optional<PreviewSchedule> preview) const;
  /// Hands a frame of `format` to the tap, taken at `now`.
  void hand(std::int32_t window, const VideoFormat& format, std::span<const std::uint8_t> bytes,
            Clock::time_point now);
  /// A grab for the tap alone at `now` brought no frame: the next one is an interval later, so
  /// that a camera that fails at once (unplugged) is not asked again and again without a pause.
  void missed(Clock::time_point now);

private:
  /// The earliest a preview frame serves after the last frame.
  [[nodiscard]] Clock::time_point
  earliestPreviewFrame(std::chrono::milliseconds previewInterval) const;

  MIPTVFrameTap callback_ = nullptr;
  void* context_ = nullptr;
  std::chrono::milliseconds interval_{0};
  Clock::time_point due_{}; ///< the first frame's time
  std::optional<Clock::time_point> last_;
};

} // namespace korrin::platform
