#pragma once

#include <cstdint>
#include <span>

#include "platform/platform_types.h"
#include "platform/surface.h"

namespace korrin::platform {

/// The device context of a window: the same handle for the window's whole life; 0 for a handle
/// that is no window.
std::int32_t getDC(std::int32_t window);

/// Stretches a bitmap described by `header` (24 or 16 bits, uncompressed) into `dest` of the
/// context's surface. @return the number of source lines drawn, 0 on failure.
std::int32_t stretchDIBits(std::int32_t dc, const Rect& dest, const std::uint8_t* bits,
                           const BITMAPINFOHEADER& header);

/// Creates a palette object holding the entries. @return its handle, 0 when handles are exhausted.
std::int32_t createPalette(std::span<const PALETTEENTRY> entries);
bool paletteExists(std::int32_t palette);
/// Selects a palette into a context. @return the previously selected palette (0 if none), or 0
/// when either handle is unknown.
std::int32_t selectPalette(std::int32_t dc, std::int32_t palette);

} // namespace korrin::platform
