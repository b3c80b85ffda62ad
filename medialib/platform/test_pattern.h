#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/surface.h"
#include "platform/video_format.h"

namespace korrin::platform {

/// Colour bars of the test pattern, left to right (blue, green, red).
struct Bgr {
  std::uint8_t b, g, r;
};
inline constexpr Bgr TestPatternBars[] = {
    {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
    {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0},
};

/// What the bars of the test pattern show.
enum class PatternKind : std::int32_t { ColourBars = 0, GreyBars = 1 };

/// The moving test pattern of a virtual camera, in the exact layout of its format: eight colour
/// bars over the top two thirds, a grey block moving across them below their top quarter, and a
/// black band at the bottom with the frame number at the left and the time at the right.
///
/// Each frame redraws and re-encodes only what changed since the last one (the block's old and
/// new place, the two texts), so a frame costs a few kilobytes of work whatever its size.
class TestPattern {
public:
  explicit TestPattern(const VideoFormat& format);

  /// Renders frame `number` showing `secondsOfDay` (local time) and returns the frame bytes.
  std::span<const std::uint8_t> render(std::uint32_t number, std::uint32_t secondsOfDay);

  /// Redraws the whole picture with the bars of `kind`, every level of the bars shifted by
  /// `brightness` (-128..127, 0 as drawn).
  void setLook(PatternKind kind, std::int32_t brightness);

private:
  /// Draws `count` pixels of the background (the picture without block and texts) of row y from
  /// column x on into image_; it is drawn again where it shows, not kept, as it costs a whole
  /// picture of memory for areas of a few kilobytes.
  void drawBackground(std::int32_t x, std::int32_t y, std::int32_t count);
  void drawText(std::int32_t x, std::int32_t y, const char* text);
  void restore(const Rect& area);
  void encode(const Rect& area);
  void encodeNv12(const Rect& area);
  void compressMjpeg();

  VideoFormat format_;
  std::int32_t scale_;
  PatternKind kind_ = PatternKind::ColourBars;
  std::int32_t brightness_ = 0;
  Rect counterArea_;
  Rect clockArea_;
  Rect block_;
  std::vector<std::uint8_t> image_; ///< top-down 24-bit image of the current frame
  std::vector<std::uint8_t> frame_; ///< the current frame in the format's layout
};

} // namespace korrin::platform
