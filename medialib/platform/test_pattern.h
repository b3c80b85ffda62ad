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
/// new place, the two texts), so a frame costs a few kilobytes of work whatever its size. Only the
/// frame itself is kept: the pixels of an area are painted a band of rows at a time, just before
/// they are encoded, as a 24-bit picture of the whole frame would cost a frame of memory more than
/// a camera holds.
class TestPattern {
public:
  explicit TestPattern(const VideoFormat& format);

  /// Renders frame `number` showing `secondsOfDay` (local time) and returns the frame bytes.
  std::span<const std::uint8_t> render(std::uint32_t number, std::uint32_t secondsOfDay);

  /// Redraws the whole picture with the bars of `kind`, every level of the bars shifted by
  /// `brightness` (-128..127, 0 as drawn).
  void setLook(PatternKind kind, std::int32_t brightness);

private:
  /// A text of the pattern, drawn from the top left corner of its area.
  struct Text {
    const Rect* area;
    const char* characters;
  };

  /// Paints the columns of `area` in `rows` rows from row y into band_ (3 x area.width bytes a
  /// row): background, block and texts as they stand.
  void paint(const Rect& area, std::int32_t y, std::int32_t rows);
  void paintText(const Rect& area, std::int32_t y, const Text& text, std::uint8_t* row) const;
  void encode(const Rect& area);
  void encodeBand(const Rect& area, std::int32_t y, std::int32_t rows);
  void compressMjpeg();

  VideoFormat format_;
  std::int32_t scale_;
  std::int32_t barsBottom_;
  Rect counterArea_;
  Rect clockArea_;
  Rect block_;
  char counter_[16] = {};
  char clock_[16] = {};
  std::vector<std::uint8_t> barsRow_; ///< one row of the bars, 24-bit, as the look has them
  std::vector<std::uint8_t> band_;    ///< the rows being painted, 24-bit
  std::vector<std::uint8_t> frame_;   ///< the current frame in the format's layout
  /// MJPEG: the picture as the compressor takes it, 4:2:2 planes (luma, then blue and red
  /// difference at half the width), kept up to date area by area like any other frame.
  std::vector<std::uint8_t> planes_;
};

} // namespace korrin::platform
