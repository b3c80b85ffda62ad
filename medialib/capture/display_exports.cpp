/*
 * Exports that draw uncompressed images, either through a DrawDib context or straight onto a
 * window's device context. For DrawDib the host opens a context, begins with the sizes and bit
 * count, draws as many frames as it likes with those same values, then ends and closes. No state
 * is kept here between calls; the handle the host passes in carries it.
 */
#include "korrin32.h"
#include "platform/drawdib.h"
#include "platform/gdi.h"
#include "platform/platform_types.h"

namespace platform = korrin::platform;

namespace {

// 72 dots per inch over 0.0254 metres per inch is 2834.6, rounded to 2835.
constexpr int32_t kPelsPerMeter72Dpi = 2835;

/// The image description of the DrawDib calls, made afresh on each call.
platform::BITMAPINFOHEADER drawDibHeader(int32_t width, int32_t height, int32_t bitCount) {
  platform::BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bitCount);
  h.biCompression = platform::BI_RGB;
  return h;
}

// A range check only: 7 passes as well as 8 or 24. It keeps the cast to 16 bits in the header from
// cutting a value.
bool validBitCount(int32_t bitCount) {
  return bitCount > 0 && bitCount <= 32;
}

} // namespace

extern "C" {

int32_t MIPTVDrawDibOpen(void) {
  return platform::drawDibOpen();
}

int32_t MIPTVDrawDibClose(int32_t drawDib) {
  return platform::drawDibClose(drawDib) ? 1 : 0;
}

int32_t MIPTVDrawDibBegin(int32_t drawDib, int32_t dc, int32_t destWidth, int32_t destHeight,
                          int32_t srcWidth, int32_t srcHeight, int32_t bitCount) {
  if (!validBitCount(bitCount)) {
    return 0;
  }
  return platform::drawDibBegin(drawDib, dc, destWidth, destHeight,
                                drawDibHeader(srcWidth, srcHeight, bitCount), srcWidth, srcHeight,
                                platform::DDF_JUSTDRAWIT)
             ? 1
             : 0;
}

int32_t MIPTVDrawDibDraw(int32_t drawDib, int32_t dc, int32_t destWidth, int32_t destHeight,
                         const uint8_t* bits, int32_t srcWidth, int32_t srcHeight,
                         int32_t bitCount) {
  if (!validBitCount(bitCount)) {
    return 0;
  }
  // Both flags reuse the device context and drawing parameters of the preceding calls, so
  // MIPTVDrawDibBegin has to come first with the same sizes.
  return platform::drawDibDraw(drawDib, dc, destWidth, destHeight,
                               drawDibHeader(srcWidth, srcHeight, bitCount), bits,
                               platform::DDF_SAME_HDC | platform::DDF_SAME_DRAW)
             ? 1
             : 0;
}

int32_t MIPTVDrawDibEnd(int32_t drawDib) {
  return platform::drawDibEnd(drawDib) ? 1 : 0;
}

int32_t MIPTVDrawDibRealize(int32_t drawDib, int32_t dc) {
  return platform::drawDibRealize(drawDib, dc);
}

int32_t DisplayDIB(int32_t window, const uint8_t* image, int32_t srcWidth, int32_t srcHeight,
                   int32_t destWidth, int32_t destHeight) {
  if (image == nullptr || srcWidth <= 0 || srcHeight <= 0) {
    return 0;
  }
  platform::BITMAPINFOHEADER h = drawDibHeader(srcWidth, srcHeight, 24);
  // Widened before multiplying, as the product of two int32_t sizes can overflow; 320 by 240 gives
  // 230400 bytes.
  h.biSizeImage = static_cast<uint32_t>(int64_t{srcWidth} * srcHeight * 3);
  h.biXPelsPerMeter = kPelsPerMeter72Dpi;
  h.biYPelsPerMeter = kPelsPerMeter72Dpi;
  platform::stretchDIBits(platform::getDC(window), {1, 1, destWidth, destHeight}, image, h);
  return 0;
}

} // extern "C"
