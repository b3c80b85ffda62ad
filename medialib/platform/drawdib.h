#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace korrin::platform {

inline constexpr std::uint32_t DDF_SAME_HDC = 0x4;
inline constexpr std::uint32_t DDF_SAME_DRAW = 0x8;
inline constexpr std::uint32_t DDF_JUSTDRAWIT = 0x80;

/// DrawDib displays: stretch bitmaps into a device context's surface.
std::int32_t drawDibOpen();
bool drawDibClose(std::int32_t drawDib);
/// Prepares drawing of `header`'s bitmaps into a destination of the given size on `dc`.
bool drawDibBegin(std::int32_t drawDib, std::int32_t dc, std::int32_t destWidth,
                  std::int32_t destHeight, const BITMAPINFOHEADER& header, std::int32_t srcWidth,
                  std::int32_t srcHeight, std::uint32_t flags);
/// Draws the whole bitmap into the rectangle at 0, 0 of the destination size. With
/// DDF_SAME_HDC | DDF_SAME_DRAW it requires the context and sizes of the last begin.
bool drawDibDraw(std::int32_t drawDib, std::int32_t dc, std::int32_t destWidth,
                 std::int32_t destHeight, const BITMAPINFOHEADER& header, const std::uint8_t* bits,
                 std::uint32_t flags);
bool drawDibEnd(std::int32_t drawDib);
/// @return the palette entries mapped: none on a true-colour display.
std::int32_t drawDibRealize(std::int32_t drawDib, std::int32_t dc);
bool drawDibSetPalette(std::int32_t drawDib, std::int32_t palette);

} // namespace korrin::platform
