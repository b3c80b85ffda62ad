#include "picture/caption_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vantelo {

namespace {

/// The station's packages bring DejaVu; fontconfig picks a near match where it is missing.
const QString kCaptionFamily = QStringLiteral("DejaVu Sans");
/// Smallest text that is still legible on a picture.
constexpr int kMinCaptionPixels = 8;
const QColor kBandColour(0, 0, 0, 150);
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
  // Painting straight into the station's buffer: the image only wraps it.
  QImage image(picture, width, height, width * 3, QImage::Format_BGR888);
  QPainter painter(&image);
  // The rows are stored bottom first: a vertical flip lets the drawing think top-down.
  painter.setTransform(QTransform(1, 0, 0, -1, 0, height));

  const int pixels =
      std::clamp(textPixels > 0 ? textPixels : DefaultCaptionPixels(height), 1, height);
  QFont font(kCaptionFamily);
  font.setPixelSize(pixels);
  font.setStyleStrategy(QFont::PreferAntialias);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int padding = std::max(1, pixels / 4);
  const int bandHeight = std::min(height, metrics.height() + padding);
  const QRect band(0, position == CaptionPosition::Top ? 0 : height - bandHeight, width,
                   bandHeight);
  painter.fillRect(band, kBandColour);

  const QRect textArea = band.adjusted(padding, 0, -padding, 0);
  painter.setPen(kTextColour);
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, textArea.width()));
}

} // namespace vantelo
