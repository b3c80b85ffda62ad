/*
 * Looks a glyph up by size and index; on a miss it renders the coverage through QRawFont, colours
 * it and stores it.
 */
#include "picture/caption_glyphs.h"

namespace vantelo {

const CaptionGlyphs::Glyph& CaptionGlyphs::glyph(const QRawFont& font, quint32 index) {
  const QString face = font.familyName() + QLatin1Char('/') + font.styleName();
  // Clearing ends the life of references handed out earlier, and an insertion may move them, so a
  // caller must finish with one glyph before asking for the next.
  if (face != face_ || glyphs_.size() >= kMostGlyphs) {
    glyphs_.clear();
    face_ = face;
  }
  // Size in the upper 32 bits, index in the lower: 72 pixels give 4608 there.
  const quint64 key = (static_cast<quint64>(font.pixelSize() * 64) << 32) | index;
  if (const auto found = glyphs_.constFind(key); found != glyphs_.cend()) {
    return *found;
  }
  const QImage coverage = font.alphaMapForGlyph(index, QRawFont::PixelAntialiasing);
  Glyph made;
  made.offset = font.boundingRect(index).topLeft().toPoint();
  if (coverage.depth() != 8) {
    // A glyph in colours of its own (an emoji) keeps them.
    made.image = coverage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return *glyphs_.emplace(key, std::move(made));
  }
  // One byte of coverage a pixel, as grey levels or as alpha.
  made.image = QImage(coverage.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < coverage.height(); ++y) {
    const uchar* in = coverage.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(made.image.scanLine(y));
    for (int x = 0; x < coverage.width(); ++x) {
      const int alpha = in[x];
      // Premultiplied: a text level of 245 at coverage 128 is stored as 122, beside alpha 128.
      out[x] = qRgba(colour_.red() * alpha / 255, colour_.green() * alpha / 255,
                     colour_.blue() * alpha / 255, alpha);
    }
  }
  return *glyphs_.emplace(key, std::move(made));
}

} // namespace vantelo
