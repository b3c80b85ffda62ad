// The caption: its time fields filled in, and its band drawn where the position says in the
// encoder's bottom-up layout, darker than the picture with light text on it, the rest untouched.
#include "picture/caption_painter.h"
#include "picture/caption_text.h"

#include <QtTest>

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
};

QTEST_MAIN(CaptionTest)
#include "test_caption.moc"
