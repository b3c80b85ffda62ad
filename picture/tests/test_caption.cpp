// The caption: its time fields filled in, and its band drawn where the position says in the
// encoder's bottom-up layout, darker than the picture with light text on it, the rest untouched.
#include "picture/caption_painter.h"
#include "picture/caption_text.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace vantelo;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr uint8_t kGrey = 128;

/// A mid-grey picture in the encoder's layout.
std::vector<uint8_t> GreyPicture() {
  return std::vector<uint8_t>(static_cast<size_t>(kWidth * kHeight * 3), kGrey);
}

/// Row `y` counted from the top as the JPEG shows it: the buffer holds the bottom row first.
const uint8_t* ShownRow(const std::vector<uint8_t>& picture, int y) {
  return &picture[static_cast<size_t>((kHeight - 1 - y) * kWidth * 3)];
}

struct RowLook {
  int dark = 0;      ///< bytes well below the grey: the band
  int light = 0;     ///< bytes well above it: the text
  int untouched = 0; ///< bytes still exactly grey
};

RowLook Look(const uint8_t* row) {
  RowLook look;
  for (int i = 0; i < kWidth * 3; ++i) {
    look.dark += row[i] < kGrey - 40 ? 1 : 0;
    look.light += row[i] > 200 ? 1 : 0;
    look.untouched += row[i] == kGrey ? 1 : 0;
  }
  return look;
}

} // namespace

class CaptionTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  void fieldsAreFilledInFromTheTimeOfTheGrab_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date and time") << QStringLiteral("%Y-%m-%d %H:%M:%S  Garden")
                                   << QStringLiteral("2026-12-18 07:05:09  Garden");
    QTest::newRow("no fields") << QStringLiteral("Garden") << QStringLiteral("Garden");
    QTest::newRow("a literal percent") << QStringLiteral("100%% %H") << QStringLiteral("100% 07");
    QTest::newRow("text beyond ASCII")
        << QStringLiteral("Grüße um %H:%M") << QStringLiteral("Grüße um 07:05");
    QTest::newRow("a field alone") << QStringLiteral("%j") << QStringLiteral("352");
  }
  void fieldsAreFilledInFromTheTimeOfTheGrab() {
    QFETCH(QString, pattern);
    const QDateTime takenAt(QDate(2026, 12, 18), QTime(7, 5, 9), QTimeZone::utc());
    QTEST(ExpandCaption(pattern, takenAt.toLocalTime()), "expected");
  }

  void aLongPatternIsExpandedWhole() {
    const QString pattern = QStringLiteral("%Y ").repeated(2000);
    const QDateTime takenAt(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    QCOMPARE(ExpandCaption(pattern, takenAt), QStringLiteral("2026 ").repeated(2000));
  }

  void positionTextIsTopOnlyWhenItSaysSo_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("top");
    QTest::newRow("top") << QStringLiteral("top") << true;
    QTest::newRow("Top with blanks") << QStringLiteral(" Top ") << true;
    QTest::newRow("bottom") << QStringLiteral("bottom") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("anything else") << QStringLiteral("left") << false;
  }
  void positionTextIsTopOnlyWhenItSaysSo() {
    QFETCH(QString, text);
    QFETCH(bool, top);
    QCOMPARE(CaptionPositionFromText(text) == CaptionPosition::Top, top);
  }

  void bandLiesWhereThePositionSays_data() {
    QTest::addColumn<bool>("top");
    QTest::addColumn<int>("pixels"); // 0: from the picture height
    QTest::newRow("bottom, default size") << false << 0;
    QTest::newRow("top, default size") << true << 0;
    QTest::newRow("top, 24 pixels") << true << 24;
    QTest::newRow("bottom, 10 pixels") << false << 10;
  }
  void bandLiesWhereThePositionSays() {
    QFETCH(bool, top);
    QFETCH(int, pixels);
    std::vector<uint8_t> picture = GreyPicture();
    DrawCaption(picture.data(), kWidth, kHeight, QStringLiteral("2026-12-18 07:05:09 Garden"),
                top ? CaptionPosition::Top : CaptionPosition::Bottom, pixels);

    const int textPixels = pixels > 0 ? pixels : DefaultCaptionPixels(kHeight);
    int bandRows = 0;
    int lightBytes = 0;
    for (int y = 0; y < kHeight; ++y) {
      const RowLook look = Look(ShownRow(picture, y));
      if (look.untouched == kWidth * 3) {
        continue;
      }
      ++bandRows;
      lightBytes += look.light;
      // Every touched row belongs to the band at the named edge, darker than the picture.
      const int fromEdge = top ? y : kHeight - 1 - y;
      QVERIFY2(fromEdge < 2 * textPixels, qPrintable(QStringLiteral("row %1 touched").arg(y)));
      QVERIFY(look.dark > kWidth);
    }
    QVERIFY(bandRows >= textPixels);
    QVERIFY2(lightBytes > 3 * textPixels, "no text on the band");
    const int edgeRow = top ? 0 : kHeight - 1;
    QCOMPARE(Look(ShownRow(picture, edgeRow)).untouched, 0);
  }

  // Text larger than Qt's own glyph cache comes from the caption's cache: the same letters where
  // Qt's painter would put them, and the same again when drawn a second time from the cache.
  void largeTextLooksAsQtDrawsIt_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("below Qt's cache limit") << 40;
    QTest::newRow("above it, as on 1080p") << 72;
    QTest::newRow("as on 2160p") << 144;
  }
  void largeTextLooksAsQtDrawsIt() {
    QFETCH(int, pixels);
    constexpr int kWide = 1600;
    constexpr int kHigh = 400;
    const QString text = QStringLiteral("2026-12-18 07:05:09 Grüße");
    std::vector<uint8_t> picture(static_cast<size_t>(kWide * kHigh * 3), kGrey);
    DrawCaption(picture.data(), kWide, kHigh, text, CaptionPosition::Top, pixels);

    // Qt's painter on a top-down copy of the dimmed band, the text where DrawCaption puts it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    const int padding = pixels / 4;
    const int band = metrics.height() + padding;
    QImage expected(kWide, band, QImage::Format_RGB32);
    const int dimmed = ShownRowLevel(picture, kWide, kHigh, 0);
    expected.fill(QColor(dimmed, dimmed, dimmed));
    {
      QPainter painter(&expected);
      painter.setFont(font);
      painter.setPen(QColor(245, 245, 245));
      const QRect area(padding, 0, kWide - 2 * padding, band);
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(text, Qt::ElideRight, area.width()));
    }
    int ours = 0;
    int qts = 0;
    int differ = 0;
    for (int y = 0; y < band; ++y) {
      for (int x = 0; x < kWide; ++x) {
        const int mine = ShownRowLevel(picture, kWide, kHigh, y, x);
        const int theirs = qGreen(expected.pixel(x, y));
        ours += mine > 200 ? 1 : 0;
        qts += theirs > 200 ? 1 : 0;
        differ += std::abs(mine - theirs) > 64 ? 1 : 0;
      }
    }
    QVERIFY(qts > 0);
    QVERIFY2(std::abs(ours - qts) * 10 < qts,
             qPrintable(QStringLiteral("%1 vs %2").arg(ours).arg(qts)));
    QVERIFY2(differ * 10 < qts, qPrintable(QStringLiteral("%1 differ").arg(differ)));

    std::vector<uint8_t> again(picture.size(), kGrey);
    DrawCaption(again.data(), kWide, kHigh, text, CaptionPosition::Top, pixels);
    QVERIFY(again == picture);
  }

private:
  /// Level of the green byte of pixel (x, y) counted from the top.
  static int ShownRowLevel(const std::vector<uint8_t>& picture, int width, int height, int y,
                           int x = 0) {
    return picture[static_cast<size_t>(((height - 1 - y) * width + x) * 3 + 1)];
  }
};

QTEST_MAIN(CaptionTest)
#include "test_caption.moc"
