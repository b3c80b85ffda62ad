#include "picture/caption_painter.h"

#include "picture/caption_glyphs.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace vantelo {

namespace {

/// The station's packages bring DejaVu; fontconfig picks a near match where it is missing.
const QString kCaptionFamily = QStringLiteral("DejaVu Sans");
/// Smallest text that is still legible on a picture.
constexpr int kMinCaptionPixels = 8;
/// The band is black at this opacity over the picture.
constexpr int kBandOpacity = 150;

/// A level of the picture under the band.
constexpr uint8_t Dimmed(uint8_t level) {
  return static_cast<uint8_t>((level * (255 - kBandOpacity) + 127) / 255);
}
const QColor kTextColour(245, 245, 245);

} // namespace

CaptionPosition CaptionPositionFromText(const QString& text) {
  return text.trimmed().compare(QStringLiteral("top"), Qt::CaseInsensitive) == 0
             ? CaptionPosition::Top
             : CaptionPosition::Bottom;
}

int DefaultCaptionPixels(int pictureHeight) {
  return std::max(kMinCaptionPixels, pictureHeight / 15);
}

void DrawCaption(uint8_t* picture, int width, int height, const QString& text,
                 CaptionPosition position, int textPixels) {
  if (width < 1 || height < 1 || text.isEmpty()) {
    return;
  }
  const int pixels =
      std::clamp(textPixels > 0 ? textPixels : DefaultCaptionPixels(height), 1, height);
  QFont font(kCaptionFamily);
  font.setPixelSize(pixels);
  font.setStyleStrategy(QFont::PreferAntialias);
  const QFontMetrics metrics(font);
  const int padding = std::max(1, pixels / 4);
  const int bandHeight = std::min(height, metrics.height() + padding);

  // Only the band is touched, row by row in the picture's own bottom-first layout: dimmed, then
  // the glyphs laid over it from the caption's own cache.
  const auto rowBytes = static_cast<qsizetype>(width) * 3;
  const int firstShownRow = position == CaptionPosition::Top ? 0 : height - bandHeight;
  const auto storedRow = [&](int bandRow) {
    return picture + static_cast<qsizetype>(height - 1 - firstShownRow - bandRow) * rowBytes;
  };
  for (int row = 0; row < bandHeight; ++row) {
    uint8_t* levels = storedRow(row);
    for (qsizetype i = 0; i < rowBytes; ++i) {
      levels[i] = Dimmed(levels[i]);
    }
  }

  const int textWidth = std::max(0, width - 2 * padding);
  QTextLayout layout(metrics.elidedText(text, Qt::ElideRight, textWidth), font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(textWidth);
  layout.endLayout();
  // Centred in the band as one line of text, its glyph positions on the baseline.
  const int top = (bandHeight - metrics.height()) / 2;
  const QPointF origin(padding, top);
  const QRect bandArea(0, 0, width, bandHeight);
  thread_local CaptionGlyphs glyphs(kTextColour);
  for (const QGlyphRun& run : line.glyphRuns()) {
    const QRawFont runFont = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
      const CaptionGlyphs::Glyph& glyph = glyphs.glyph(runFont, indexes[i]);
      const QPoint at = (origin + positions[i]).toPoint() + glyph.offset;
      const QRect area = QRect(at, glyph.image.size()) & bandArea;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* over = reinterpret_cast<const QRgb*>(glyph.image.constScanLine(y - at.y()));
        uint8_t* under = storedRow(y) + 3 * static_cast<qsizetype>(area.left());
        for (int x = area.left(); x <= area.right(); ++x, under += 3) {
          const QRgb pixel = over[x - at.x()];
          const int clear = 255 - qAlpha(pixel);
          under[0] = static_cast<uint8_t>(qBlue(pixel) + (under[0] * clear + 127) / 255);
          under[1] = static_cast<uint8_t>(qGreen(pixel) + (under[1] * clear + 127) / 255);
          under[2] = static_cast<uint8_t>(qRed(pixel) + (under[2] * clear + 127) / 255);
        }
      }
    }
  }
}

} // namespace vantelo
