/*
 * Implements device contexts and palettes on top of the window table. A context is a handle stored
 * in its window, so drawing looks the window up and stretches into its surface. Palettes are kept
 * and selected per context, but drawing here does not consult them.
 */
#include "platform/gdi.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/window_table.h"

namespace korrin::platform {
namespace {

std::mutex gdiMutex;
std::map<std::int32_t, std::vector<PALETTEENTRY>> palettes;
std::map<std::int32_t, std::int32_t> selectedPalette; // by device context

} // namespace

std::int32_t getDC(std::int32_t window) {
  const auto w = findWindow(window);
  return w ? w->dc : 0;
}

std::int32_t stretchDIBits(std::int32_t dc, const Rect& dest, const std::uint8_t* bits,
                           const BITMAPINFOHEADER& header) {
  const auto window = windowOfDc(dc);
  if (!window || header.biCompression != BI_RGB) {
    return 0;
  }
  const DibImage image{bits, header.biWidth, header.biHeight, header.biBitCount};
  if (!window->surface.stretch(dest, image)) {
    return 0;
  }
  // The sign only tells the row order, so a height of -240 reports 240 lines.
  return header.biHeight < 0 ? -header.biHeight : header.biHeight;
}

std::int32_t createPalette(std::span<const PALETTEENTRY> entries) {
  const std::int32_t handle = nextHandle();
  if (handle == 0) {
    return 0;
  }
  std::lock_guard lock(gdiMutex);
  palettes.emplace(handle, std::vector<PALETTEENTRY>(entries.begin(), entries.end()));
  return handle;
}

bool paletteExists(std::int32_t palette) {
  std::lock_guard lock(gdiMutex);
  return palettes.contains(palette);
}

std::int32_t selectPalette(std::int32_t dc, std::int32_t palette) {
  // Checked before locking, because paletteExists() takes gdiMutex itself and the mutex is not
  // recursive.
  if (!windowOfDc(dc) || !paletteExists(palette)) {
    return 0;
  }
  std::lock_guard lock(gdiMutex);
  // A context's first selection creates its entry as 0, which is the "none" returned.
  return std::exchange(selectedPalette[dc], palette);
}

} // namespace korrin::platform
