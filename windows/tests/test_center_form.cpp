// CenterForm's placement: fit to the screen, centre, and never a negative position; and the
// station's windows placed by it, offscreen, before their layouts have sized them.
#include "windows/center_form.h"

#include "tray/main_about_box.h"
#include "tray/splash_screen.h"
#include "tray/tray_about_box.h"

#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

// Lets QTest carry a window factory in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(std::function<QWidget*()>)

using namespace vantelo;

class CenterFormTest : public QObject {
  Q_OBJECT

private slots:
  void placement_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("placed");
    // (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350; the starting position 5,5 plays no part.
    QTest::newRow("centred") << QRect(5, 5, 200, 100) << QSize(1000, 800)
                             << QRect(400, 350, 200, 100);
    // The width is cut to 1000, which leaves x at 0 instead of -100.
    QTest::newRow("wider than the screen")
        << QRect(0, 0, 1200, 100) << QSize(1000, 800) << QRect(0, 350, 1000, 100);
    QTest::newRow("taller than the screen")
        << QRect(0, 0, 200, 900) << QSize(1000, 800) << QRect(400, 0, 200, 800);
    // 799 / 2 gives 399 and 699 / 2 gives 349.
    QTest::newRow("odd remainder rounds down")
        << QRect(0, 0, 201, 101) << QSize(1000, 800) << QRect(399, 349, 201, 101);
  }
  void placement() {
    QFETCH(QRect, window);
    QFETCH(QSize, screen);
    QTEST(CenteredGeometry(window, screen), "placed");
  }

  void windowsAreCentredAtTheSizeTheyAreShownAt_data() {
    QTest::addColumn<std::function<QWidget*()>>("make");
    // The rows hold factories because data functions run before the test body: each window is
    // built, and destroyed, within its own row.
    QTest::newRow("splash") << std::function<QWidget*()>([] { return new SplashScreen; });
    QTest::newRow("tray about box") << std::function<QWidget*()>([] { return new TrayAboutBox; });
    QTest::newRow("main about box") << std::function<QWidget*()>([] { return new MainAboutBox; });
  }
  void windowsAreCentredAtTheSizeTheyAreShownAt() {
    QFETCH(std::function<QWidget*()>, make);
    const std::unique_ptr<QWidget> window(make());
    // The unique_ptr owns the window, so a close must not delete it as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    CenterForm(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QPoint centre = window->frameGeometry().center();
    const QPoint screenCentre = window->screen()->geometry().center();
    // One pixel of slack covers integer halving: a 200 wide window on a 1001 wide screen starts at
    // 400, so its centre is 499 while the screen's is 500.
    QVERIFY2(qAbs(centre.x() - screenCentre.x()) <= 1 && qAbs(centre.y() - screenCentre.y()) <= 1,
             qPrintable(QStringLiteral("centre %1,%2 screen %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
    // The size its layout needs, not Qt's default size for a window without a parent.
    QCOMPARE(window->size(), window->sizeHint().expandedTo(window->minimumSize()));
  }
};

QTEST_MAIN(CenterFormTest)
#include "test_center_form.moc"
