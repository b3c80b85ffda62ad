// CenterForm's placement: fit to the screen, centre, and never a negative position.
#include "station/center_form.h"

#include <QtTest>

using namespace vantelo;

class CenterFormTest : public QObject {
  Q_OBJECT

private slots:
  void placement_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("placed");
    // The window's old position of 5, 5 plays no part; only its size and the screen's do.
    QTest::newRow("centred") << QRect(5, 5, 200, 100) << QSize(1000, 800)
                             << QRect(400, 350, 200, 100);
    // The width is cut to 1000, which leaves 0 at the left, while the height still centres: (800 -
    // 100) / 2 = 350.
    QTest::newRow("wider than the screen")
        << QRect(0, 0, 1200, 100) << QSize(1000, 800) << QRect(0, 350, 1000, 100);
    QTest::newRow("taller than the screen")
        << QRect(0, 0, 200, 900) << QSize(1000, 800) << QRect(400, 0, 200, 800);
    // (1000 - 201) / 2 = 399.5 becomes 399, and (800 - 101) / 2 = 349.5 becomes 349.
    QTest::newRow("odd remainder rounds down")
        << QRect(0, 0, 201, 101) << QSize(1000, 800) << QRect(399, 349, 201, 101);
  }
  void placement() {
    QFETCH(QRect, window);
    QFETCH(QSize, screen);
    QTEST(CenteredGeometry(window, screen), "placed");
  }
};

QTEST_GUILESS_MAIN(CenterFormTest)
#include "test_center_form.moc"
