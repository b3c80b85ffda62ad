/*
 * Keeps a table of DrawDib displays, each remembering the parameters of its last begin, and draws
 * bitmaps through stretchDIBits(). A handle must come from drawDibOpen(); begin is needed only
 * before draws that pass a DDF_SAME flag, since other draws take everything from their own
 * arguments. One mutex guards the table.
 */
#include "platform/drawdib.h"

#include <map>
#include <mutex>

#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/surface.h"
#include "platform/window_table.h"

namespace korrin::platform {
namespace {

struct DrawDib {
  bool begun = false;
  std::int32_t dc = 0;
  std::int32_t destWidth = 0;
  std::int32_t destHeight = 0;
  std::int32_t srcWidth = 0;
  std::int32_t srcHeight = 0;
  std::uint16_t bitCount = 0;
  std::int32_t palette = 0;
};

std::mutex drawDibMutex;
std::map<std::int32_t, DrawDib> displays;

bool readable(const BITMAPINFOHEADER& h) {
  // Height may be negative, the form of a top-down bitmap, but not zero; width must be positive.
  return h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 &&
         drawableBitCount(h.biBitCount);
}

} // namespace

std::int32_t drawDibOpen() {
  const std::int32_t handle = nextHandle();
  if (handle != 0) {
    std::lock_guard lock(drawDibMutex);
    // Handles are not reused, so the emplace cannot meet an existing entry.
    displays.emplace(handle, DrawDib{});
  }
  return handle;
}

bool drawDibClose(std::int32_t drawDib) {
  std::lock_guard lock(drawDibMutex);
  return displays.erase(drawDib) == 1;
}

bool drawDibBegin(std::int32_t drawDib, std::int32_t dc, std::int32_t destWidth,
                  std::int32_t destHeight, const BITMAPINFOHEADER& header, std::int32_t srcWidth,
                  std::int32_t srcHeight, std::uint32_t) {
  if (!windowOfDc(dc) || !readable(header) || destWidth <= 0 || destHeight <= 0) {
    return false;
  }
  std::lock_guard lock(drawDibMutex);
  const auto it = displays.find(drawDib);
  if (it == displays.end()) {
    return false;
  }
  // Replaces the whole record but carries the palette over, so a palette set before begin survives
  // it.
  it->second = {true,     dc,        destWidth,         destHeight,
                srcWidth, srcHeight, header.biBitCount, it->second.palette};
  return true;
}

bool drawDibDraw(std::int32_t drawDib, std::int32_t dc, std::int32_t destWidth,
                 std::int32_t destHeight, const BITMAPINFOHEADER& header, const std::uint8_t* bits,
                 std::uint32_t flags) {
  {
    std::lock_guard lock(drawDibMutex);
    const auto it = displays.find(drawDib);
    if (it == displays.end()) {
      return false;
    }
    const DrawDib& d = it->second;
    // Source sizes are compared with their sign: after a begin with height 240, a header with -240
    // does not match.
    const bool same = d.begun && d.dc == dc && d.destWidth == destWidth &&
                      d.destHeight == destHeight && d.srcWidth == header.biWidth &&
                      d.srcHeight == header.biHeight && d.bitCount == header.biBitCount;
    // Either flag alone demands the full match of context, sizes and bit count.
    if ((flags & (DDF_SAME_HDC | DDF_SAME_DRAW)) != 0 && !same) {
      return false;
    }
  }
  // The lock is already released here, as drawing uses nothing from the table entry.
  return bits != nullptr && stretchDIBits(dc, {0, 0, destWidth, destHeight}, bits, header) != 0;
}

bool drawDibEnd(std::int32_t drawDib) {
  std::lock_guard lock(drawDibMutex);
  const auto it = displays.find(drawDib);
  if (it == displays.end()) {
    return false;
  }
  // The other fields stay, but without begun they no longer satisfy a DDF_SAME draw.
  it->second.begun = false;
  return true;
}

std::int32_t drawDibRealize(std::int32_t, std::int32_t) {
  return 0;
}

bool drawDibSetPalette(std::int32_t drawDib, std::int32_t palette) {
  std::lock_guard lock(drawDibMutex);
  const auto it = displays.find(drawDib);
  // paletteExists() takes the palette table's mutex while this one is held; keep that order, and
  // never call into this table with the other mutex held.
  if (it == displays.end() || !paletteExists(palette)) {
    return false;
  }
  it->second.palette = palette;
  return true;
}

} // namespace korrin::platform
