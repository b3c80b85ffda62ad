#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QString>

namespace vantelo {

/// The caption's glyphs as coloured images, each rendered once. Qt's painter keeps its own glyph
/// cache only up to 64 pixels and draws larger text as paths, so a caption on a 1080p picture
/// (72 pixels) would be filled outline by outline on every picture.
class CaptionGlyphs {
public:
  struct Glyph {
    QImage image;  ///< premultiplied ARGB in the text colour, the glyph's coverage as its alpha
    QPoint offset; ///< of the image's top-left from the glyph's origin on the baseline
  };

  explicit CaptionGlyphs(QColor colour) : colour_(colour) {}

  /// The glyph `index` of `font`, rendered on first use.
  const Glyph& glyph(const QRawFont& font, quint32 index);

private:
  /// More glyphs than a caption shows are dropped at once, so that captions in ever new
  /// letters or sizes cannot grow the cache without end.
  static constexpr int kMostGlyphs = 1024;

  QColor colour_;
  QString face_;                 ///< family and style of the fonts the cache holds
  QHash<quint64, Glyph> glyphs_; ///< by size (in 64ths of a pixel) and glyph index
};

} // namespace vantelo
