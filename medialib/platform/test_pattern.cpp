/*
 * Draws a camera test picture of colour or grey bars, a moving grey block, a frame counter and a
 * clock, and keeps it encoded in the requested layout. The constructor and setLook encode the
 * whole picture; render then re-encodes just the rectangles that change, and the rest carries over
 * from call to call. Each rectangle goes through encode in bands of up to four rows: paint
 * composes a band as 24-bit pixels in band_, and encodeBand converts it into frame_. For MJPEG the
 * bands go into planes_ instead, which compressMjpeg then turns into a frame.
 */
#include "platform/test_pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/mjpeg_camera_frame.h"

namespace korrin::platform {
namespace {

constexpr std::int32_t kAlign = 4; // YVU9 chroma blocks and 4-bit pixel pairs never straddle it
constexpr std::int32_t kDigits = 6;
constexpr std::uint8_t kBlockLevel = 128;
constexpr Bgr kTextColour{255, 255, 255};

// 3 x 5 glyphs, one row per entry, bit 2 the leftmost column.
constexpr std::uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}, // ':'
};
constexpr std::int32_t kGlyphWidth = 3;
constexpr std::int32_t kGlyphHeight = 5;
constexpr std::int32_t kGlyphAdvance = 4;

std::int32_t alignDown(std::int32_t v) {
  return v / kAlign * kAlign;
}
std::int32_t alignUp(std::int32_t v) {
  return (v + kAlign - 1) / kAlign * kAlign;
}

// Grows the rectangle outward to the grid before clipping it to the picture: 24 x 5 pixels of text
// at (4, 84) in a 160 x 120 picture become 24 x 8, which encode can take in whole bands.
Rect aligned(const Rect& r, std::int32_t width, std::int32_t height) {
  const std::int32_t x0 = std::max(alignDown(r.x), 0);
  const std::int32_t y0 = std::max(alignDown(r.y), 0);
  const std::int32_t x1 = std::min(alignUp(r.x + r.width), width);
  const std::int32_t y1 = std::min(alignUp(r.y + r.height), height);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

int luma(const std::uint8_t* p) {
  return (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
}

// Luma and chroma chosen so that the YVU9 decoding (red = y + dv, blue = y + du,
// green = y - dv / 6 - du / 8) gives the colour back.
int yvu9Luma(const std::uint8_t* p) {
  // Putting dv = red - y and du = blue - y into the green equation gives 31 y = 24 green + 4 red +
  // 3 blue, hence these weights.
  return (3 * p[0] + 24 * p[1] + 4 * p[2]) / 31;
}

std::uint8_t clampByte(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

std::size_t pixelIndex(std::int32_t x, std::int32_t y, std::int32_t width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

using RowEncoder = void (*)(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out);

void encodeBgr24(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  std::memcpy(out, bgr, 3 * static_cast<std::size_t>(count));
}

void encodeRgb555(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i, bgr += 3, out += 2) {
    // Each channel keeps its top five bits, blue lowest; white becomes 0x7FFF and is stored low
    // byte first as FF 7F.
    const auto w =
        static_cast<unsigned>((bgr[0] >> 3) | ((bgr[1] >> 3) << 5) | ((bgr[2] >> 3) << 10));
    out[0] = static_cast<std::uint8_t>(w);
    out[1] = static_cast<std::uint8_t>(w >> 8);
  }
}

void encodeGrey8(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i, bgr += 3) {
    out[i] = static_cast<std::uint8_t>(luma(bgr));
  }
}

// Nibble 0 is black; 1..15 run from near-white (240) down to dark grey (16).
std::uint8_t grey4Nibble(int level) {
  if (level < 8) {
    return 0;
  }
  // Level 240 gives 16 - 15 = 1 and level 8 gives 16 - 1 = 15. Without the clamp, 248 and above
  // would give 0, which means black.
  return static_cast<std::uint8_t>(std::clamp(16 - (level + 8) / 16, 1, 15));
}

void encodeGrey4(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i + 1 < count; i += 2, bgr += 6) {
    out[i / 2] =
        static_cast<std::uint8_t>((grey4Nibble(luma(bgr)) << 4) | grey4Nibble(luma(bgr + 3)));
  }
}

void encodeGrey6(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i, bgr += 3) {
    // Inverted six-bit grey: white gives 63 - 63 = 0 and black 63.
    out[i] = static_cast<std::uint8_t>(63 - luma(bgr) / 4);
  }
}

// BT.601 limited range, the inverse of the converters' arithmetic.
std::uint8_t bt601Y(const std::uint8_t* p) {
  return static_cast<std::uint8_t>(((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16);
}
std::uint8_t bt601U(int b, int g, int r) {
  return clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t bt601V(int b, int g, int r) {
  return clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// A pair of pixels takes the mean of their colours.
void encodeYuyv(const std::uint8_t* bgr, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i + 1 < count; i += 2, bgr += 6, out += 4) {
    const int b = (bgr[0] + bgr[3]) / 2;
    const int g = (bgr[1] + bgr[4]) / 2;
    const int r = (bgr[2] + bgr[5]) / 2;
    out[0] = bt601Y(bgr);
    out[1] = bt601U(b, g, r);
    out[2] = bt601Y(bgr + 3);
    out[3] = bt601V(b, g, r);
  }
}

// The JPEG standard's full-range colour, as a compressor turns 24-bit pixels into it.
std::uint8_t jpegY(int b, int g, int r) {
  // The weights add up to 65536, and 32768 rounds to nearest, so grey levels pass through
  // unchanged.
  return clampByte((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}
std::uint8_t jpegCb(int b, int g, int r) {
  // The weights cancel out for grey, which gives 128. The rounding term is one short of a half:
  // pure blue then gives 127 + 128 = 255, where a full half would reach 256.
  return clampByte(((-11059 * r - 21709 * g + 32768 * b + 32767) >> 16) + 128);
}
std::uint8_t jpegCr(int b, int g, int r) {
  return clampByte(((32768 * r - 27439 * g - 5329 * b + 32767) >> 16) + 128);
}

/// Grey bars from white down to black in as many steps as there are colour bars.
Bgr greyBar(std::size_t bar) {
  const auto level = static_cast<std::uint8_t>(255 - 255 * bar / (std::size(TestPatternBars) - 1));
  return {level, level, level};
}

struct Encoding {
  FrameLayout layout;
  RowEncoder encodeRow; ///< null for the layouts encoded by blocks or as a whole
  std::int32_t bitsPerPixel;
  bool topDown;
};

// The entries must stand in the order of FrameLayout's numeric values, because encodingOf uses the
// value as an index and does not compare the layout field.
constexpr Encoding encodings[] = {
    {FrameLayout::Bgr24, encodeBgr24, 24, false},
    {FrameLayout::Rgb555, encodeRgb555, 16, false},
    {FrameLayout::Grey8, encodeGrey8, 8, false},
    {FrameLayout::Grey4Inverted, encodeGrey4, 4, false},
    {FrameLayout::Grey6Inverted, encodeGrey6, 8, false},
    {FrameLayout::Yvu9, nullptr, 0, true},
    {FrameLayout::Yuyv, encodeYuyv, 16, true},
    {FrameLayout::Nv12, nullptr, 0, true},
    {FrameLayout::Mjpeg, nullptr, 0, true},
};

const Encoding& encodingOf(FrameLayout layout) {
  return encodings[static_cast<std::size_t>(layout)];
}

} // namespace

// Lays out the picture from its size: at 640 x 480 the scale is 4, the bars end at row 320, the
// counter area is 96 x 20 at (4, 324), the clock area is 128 x 20 at (508, 324) and the block is
// 60 x 60 starting at row 120.
TestPattern::TestPattern(const VideoFormat& format)
    : format_(format), scale_(std::max(format.height / 120, 1)),
      barsBottom_(alignDown(2 * format.height / 3)),
      barsRow_(3 * static_cast<std::size_t>(format.width)), frame_(frameBytes(format)) {
  const std::int32_t textY = barsBottom_ + kAlign;
  const std::int32_t textHeight = kGlyphHeight * scale_;
  counterArea_ = aligned({kAlign, textY, kDigits * kGlyphAdvance * scale_, textHeight},
                         format.width, format.height);
  const std::int32_t clockWidth = 8 * kGlyphAdvance * scale_;
  clockArea_ = aligned({format.width - clockWidth - kAlign, textY, clockWidth, textHeight},
                       format.width, format.height);
  const std::int32_t side = std::max(alignDown(format.height / 8), kAlign);
  block_ = {0, alignDown(format.height / 4), side, side};
  if (format.layout == FrameLayout::Mjpeg) {
    planes_.resize(2 * pixelIndex(0, format.height, format.width));
  }
  // Comes last, since it draws the whole picture using the geometry and buffers set up above.
  setLook(PatternKind::ColourBars, 0);
}

// Rebuilds the single row of bar pixels that paint copies for the lines above barsBottom_, then
// draws the whole picture, because render would refresh just its small areas.
void TestPattern::setLook(PatternKind kind, std::int32_t brightness) {
  const std::int32_t barWidth =
      format_.width / static_cast<std::int32_t>(std::size(TestPatternBars));
  std::uint8_t* p = barsRow_.data();
  for (std::int32_t x = 0; x < format_.width; ++x, p += 3) {
    // Columns left over by the division go to the last bar.
    const std::size_t bar = std::min<std::size_t>(static_cast<std::size_t>(x / barWidth),
                                                  std::size(TestPatternBars) - 1);
    const Bgr c = kind == PatternKind::ColourBars ? TestPatternBars[bar] : greyBar(bar);
    p[0] = clampByte(c.b + brightness);
    p[1] = clampByte(c.g + brightness);
    p[2] = clampByte(c.r + brightness);
  }
  encode({0, 0, format_.width, format_.height});
  compressMjpeg();
}

// Draws the part of one text that falls on picture row y and inside area. Unlit glyph pixels are
// left alone, so the text lies over whatever the row already holds.
void TestPattern::paintText(const Rect& area, std::int32_t y, const Text& text,
                            std::uint8_t* row) const {
  const std::int32_t gy = y - text.area->y;
  if (gy < 0 || gy >= kGlyphHeight * scale_) {
    return;
  }
  const std::int32_t end = std::min(area.x + area.width, format_.width);
  std::int32_t x = text.area->x;
  for (const char* c = text.characters; *c != '\0'; ++c, x += kGlyphAdvance * scale_) {
    // Characters must be digits or ':', the ones the glyph table has.
    const auto glyph = static_cast<std::size_t>(*c == ':' ? 10 : *c - '0');
    const unsigned bits = kGlyphs[glyph][gy / scale_];
    // Starts at the first column inside area, as an earlier one would be written before the start
    // of row.
    for (std::int32_t gx = std::max(0, area.x - x); gx < kGlyphWidth * scale_ && x + gx < end;
         ++gx) {
      if (((bits >> (kGlyphWidth - 1 - gx / scale_)) & 1U) != 0) {
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x + gx - area.x);
        p[0] = kTextColour.b;
        p[1] = kTextColour.g;
        p[2] = kTextColour.r;
      }
    }
  }
}

// Composes rows of the picture in band_, whose first pixel is column area.x of row y. The layers
// go from back to front: bars or black, block, then texts, so a later one covers an earlier one.
// An area can thus be redrawn without knowing what stood there.
void TestPattern::paint(const Rect& area, std::int32_t y, std::int32_t rows) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(area.width);
  band_.resize(rowBytes * static_cast<std::size_t>(rows));
  const std::int32_t blockStart = std::max(block_.x, area.x);
  const std::int32_t blockEnd = std::min(block_.x + block_.width, area.x + area.width);
  for (std::int32_t r = 0; r < rows; ++r, ++y) {
    std::uint8_t* row = &band_[static_cast<std::size_t>(r) * rowBytes];
    if (y >= barsBottom_) {
      std::memset(row, 0, rowBytes);
    } else {
      std::memcpy(row, &barsRow_[3 * static_cast<std::size_t>(area.x)], rowBytes);
    }
    if (y >= block_.y && y < block_.y + block_.height && blockStart < blockEnd) {
      std::memset(row + 3 * static_cast<std::size_t>(blockStart - area.x), kBlockLevel,
                  3 * static_cast<std::size_t>(blockEnd - blockStart));
    }
    for (const Text& text : {Text{&counterArea_, counter_}, Text{&clockArea_, clock_}}) {
      paintText(area, y, text, row);
    }
  }
}

std::span<const std::uint8_t> TestPattern::render(std::uint32_t number,
                                                  std::uint32_t secondsOfDay) {
  // Its area must be redrawn too, to bring back the bars behind it.
  const Rect oldBlock = block_;
  const std::int32_t travel = std::max(format_.width - block_.width, 1);
  // Moves four pixels a frame and wraps: with a travel of 580, frame 10 puts the block at 40 and
  // frame 145 back at 0.
  block_.x =
      alignDown(static_cast<std::int32_t>((number * kAlign) % static_cast<std::uint32_t>(travel)));
  // The remainder keeps the text to the six digits that counterArea_ has room for, so frame
  // 1000001 shows 000001.
  std::snprintf(counter_, sizeof counter_, "%06u", number % 1000000U);
  std::snprintf(clock_, sizeof clock_, "%02u:%02u:%02u", secondsOfDay / 3600 % 24,
                secondsOfDay / 60 % 60, secondsOfDay % 60);

  // The block's position and both texts are updated before this point, because each encode paints
  // the complete picture in its area.
  encode(oldBlock);
  encode(block_);
  encode(counterArea_);
  encode(clockArea_);
  compressMjpeg();
  return frame_;
}

// An MJPEG camera compresses every frame whole.
void TestPattern::compressMjpeg() {
  if (format_.layout == FrameLayout::Mjpeg) {
    // The planes keep their content between frames, so the areas redrawn by render are enough for
    // a whole new picture.
    frame_ = mjpegCameraFrame422(planes_, static_cast<std::size_t>(format_.width),
                                 static_cast<std::size_t>(format_.height));
  }
}

// Every area starts on a row of kAlign and takes whole bands of it (the frame's height is a
// multiple of it), so the chroma blocks of NV12 and YVU9 lie inside one band.
void TestPattern::encode(const Rect& area) {
  for (std::int32_t y = area.y; y < area.y + area.height; y += kAlign) {
    const std::int32_t rows = std::min(kAlign, area.y + area.height - y);
    paint(area, y, rows);
    encodeBand(area, y, rows);
  }
}

// Converts the band that paint has just left in band_, so area, y0 and rows must be the same as in
// that call.
void TestPattern::encodeBand(const Rect& area, std::int32_t y0, std::int32_t rows) {
  const std::size_t bandRow = 3 * static_cast<std::size_t>(area.width);
  // The painted pixel of column x, row y of the band.
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return &band_[static_cast<std::size_t>(y - y0) * bandRow +
                  3 * static_cast<std::size_t>(x - area.x)];
  };
  const std::size_t planeSize = pixelIndex(0, format_.height, format_.width);
  const Encoding& encoding = encodingOf(format_.layout);
  if (encoding.encodeRow != nullptr) {
    const std::size_t rowBytes = static_cast<std::size_t>(format_.width) *
                                 static_cast<std::size_t>(encoding.bitsPerPixel) / 8;
    // A whole byte even at 4 bits a pixel, since area.x is a multiple of 4: column 8 starts at
    // byte 4.
    const std::size_t xOffset =
        static_cast<std::size_t>(area.x) * static_cast<std::size_t>(encoding.bitsPerPixel) / 8;
    for (std::int32_t y = y0; y < y0 + rows; ++y) {
      // Bitmaps store the bottom row first, cameras the top one.
      const auto row = static_cast<std::size_t>(encoding.topDown ? y : format_.height - 1 - y);
      encoding.encodeRow(at(area.x, y), area.width, &frame_[row * rowBytes + xOffset]);
    }
    return;
  }
  if (format_.layout == FrameLayout::Mjpeg) {
    // Luma for every pixel, one blue and one red difference per pair of pixels from their mean.
    const std::size_t chromaPlane = planeSize / 2;
    for (std::int32_t y = y0; y < y0 + rows; ++y) {
      for (std::int32_t x = area.x; x + 1 < area.x + area.width; x += 2) {
        const std::uint8_t* p = at(x, y);
        planes_[pixelIndex(x, y, format_.width)] = jpegY(p[0], p[1], p[2]);
        planes_[pixelIndex(x + 1, y, format_.width)] = jpegY(p[3], p[4], p[5]);
        const int b = (p[0] + p[3]) / 2;
        const int g = (p[1] + p[4]) / 2;
        const int r = (p[2] + p[5]) / 2;
        // Chroma is halved across but not down: pixels 10 and 11 of row 3 share sample 5 of chroma
        // row 3.
        const std::size_t c = pixelIndex(x / 2, y, format_.width / 2);
        planes_[planeSize + c] = jpegCb(b, g, r);
        planes_[planeSize + chromaPlane + c] = jpegCr(b, g, r);
      }
    }
    return;
  }
  if (format_.layout == FrameLayout::Nv12) {
    // The luma plane, then one U V pair per 2 x 2 block from the block's mean colour.
    for (std::int32_t by = y0 / 2; by < (y0 + rows) / 2; ++by) {
      for (std::int32_t bx = area.x / 2; bx < (area.x + area.width) / 2; ++bx) {
        int b = 0, g = 0, r = 0;
        for (std::int32_t y = 2 * by; y < 2 * by + 2; ++y) {
          for (std::int32_t x = 2 * bx; x < 2 * bx + 2; ++x) {
            const std::uint8_t* p = at(x, y);
            frame_[pixelIndex(x, y, format_.width)] = bt601Y(p);
            b += p[0];
            g += p[1];
            r += p[2];
          }
        }
        const std::size_t uv = planeSize + 2 * pixelIndex(bx, by, format_.width / 2);
        frame_[uv] = bt601U(b / 4, g / 4, r / 4);
        frame_[uv + 1] = bt601V(b / 4, g / 4, r / 4);
      }
    }
    return;
  }
  // YVU9: top-down luma, then one V and one U sample per 4 x 4 block from the block's mean colour.
  const std::int32_t blockColumns = format_.width / 4;
  const std::size_t chromaSize = pixelIndex(0, format_.height / 4, blockColumns);
  for (std::int32_t by = y0 / 4; by < (y0 + rows) / 4; ++by) {
    for (std::int32_t bx = area.x / 4; bx < (area.x + area.width) / 4; ++bx) {
      int sumB = 0, sumR = 0, sumY = 0;
      for (std::int32_t y = 4 * by; y < 4 * by + 4; ++y) {
        for (std::int32_t x = 4 * bx; x < 4 * bx + 4; ++x) {
          const std::uint8_t* p = at(x, y);
          const int l = yvu9Luma(p);
          frame_[pixelIndex(x, y, format_.width)] = static_cast<std::uint8_t>(l);
          sumB += p[0];
          sumR += p[2];
          sumY += l;
        }
      }
      const std::size_t k = pixelIndex(bx, by, blockColumns);
      // The sums cover 16 pixels, so dividing by 32 stores half the mean difference around 128:
      // mean red 200 over luma 100 gives 1600 / 32 + 128 = 178.
      frame_[planeSize + k] = clampByte((sumR - sumY) / 32 + 128);
      frame_[planeSize + chromaSize + k] = clampByte((sumB - sumY) / 32 + 128);
    }
  }
}

} // namespace korrin::platform
