#pragma once

#include <QString>

#include <cstdint>

namespace vantelo {

enum class CaptionPosition { Bottom, Top };

/// The CaptionPosition setting's text: "top" in any letter case puts the caption at the top,
/// anything else at the bottom.
CaptionPosition CaptionPositionFromText(const QString& text);

/// Text height in pixels when the CaptionSize setting leaves it open: one fifteenth of the
/// picture, so 16 pixels on a 320 x 240 picture.
int DefaultCaptionPixels(int pictureHeight);

/// Draws `text` in light letters on a dark translucent band across the top or the bottom of the
/// picture, in place. `picture` is width x height pixels of blue, green, red, rows of 3 x width
/// bytes, the bottom row first (the encoder's layout), so the caption reads upright in the JPEG.
/// `textPixels` 0 or less takes DefaultCaptionPixels; text wider than the picture is cut with an
/// ellipsis. Needs a QGuiApplication for the font.
void DrawCaption(uint8_t* picture, int width, int height, const QString& text,
                 CaptionPosition position, int textPixels);

} // namespace vantelo
