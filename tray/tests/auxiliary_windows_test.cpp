#include "tray/debug_window.h"
#include "tray/main_about_box.h"
#include "tray/splash_screen.h"
#include "tray/tray_about_box.h"
#include "tray/version_texts.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vantelo;

namespace {

QString labelText(const QWidget& window, const char* name) {
  const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

class AuxiliaryWindowsTest : public QObject {
  Q_OBJECT

private slots:
  void versionTexts_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.2.4") << 2 << 2 << 4 << "Version 2.2.4";
    QTest::newRow("2.15.0") << 2 << 15 << 0 << "Version 2.15.0";
  }
  void versionTexts() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    const StationVersion version{major, minor, revision};
    QTEST(VersionText(version), "text");
  }

  void thisBuildIs224() {
    const StationVersion version = CurrentStationVersion();
    QCOMPARE(version.major, 2);
    QCOMPARE(version.minor, 2);
    QCOMPARE(version.revision, 4);
  }

  void trayAboutBox() {
    QPointer<TrayAboutBox> box = new TrayAboutBox();
    box->show();
    QCOMPARE(box->windowTitle(), QStringLiteral(" About Vantelo"));
    QVERIFY(!box->isModal());
    QCOMPARE(labelText(*box, "lblProduct"), QStringLiteral("Palomir/Vantelo \u2122"));
    QCOMPARE(labelText(*box, "lblCompany"), QStringLiteral("Halvern Corporation"));
    QCOMPARE(labelText(*box, "lblVersion"), QStringLiteral("Version 2.2.4"));
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("OKButton"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->toolTip(), QStringLiteral("About Close button"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(box.isNull());
  }

  void mainAboutBox() {
    QPointer<MainAboutBox> box = new MainAboutBox();
    box->show();
    QCOMPARE(box->windowTitle(), QStringLiteral("About Vantelo"));
    QCOMPARE(labelText(*box, "lblTitle"), QStringLiteral("Palomir/Vantelo"));
    QCOMPARE(labelText(*box, "lblVersion"), QStringLiteral("Version 2.2.4"));
    QVERIFY(!labelText(*box, "lblDescription").isEmpty());
    QVERIFY(!labelText(*box, "lblDisclaimer").isEmpty());
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(box.isNull());
  }

  void debugWindowTracesUntilClosed() {
    bool debugMode = true;
    QPointer<DebugWindow> window = new DebugWindow(debugMode);
    window->show();
    QCOMPARE(window->windowTitle(), QStringLiteral(" Debug Window"));
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lstDebug"));
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    for (int i = 1; i <= 501; ++i) {
      window->addLine(QStringLiteral("line %1").arg(i));
    }
    QCOMPARE(window->lineCount(), 501);
    QCOMPARE(list->item(500)->text(), QStringLiteral("line 501")); // newest at the bottom
    window->clearLines();
    window->addLine(QStringLiteral("again"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("again"));
    window->close();
    QCOMPARE(debugMode, false);
    QTRY_VERIFY(window.isNull());
  }

  void splashIsModalWithoutCaptionAndClosesItself() {
    QCOMPARE(SplashScreen::kDuration, std::chrono::milliseconds(5000));
    SplashScreen standard;
    auto* timer = standard.findChild<QTimer*>(QStringLiteral("SplashTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(!timer->isActive()); // it runs from the moment the window appears

    SplashScreen splash(std::chrono::milliseconds(40));
    QVERIFY(splash.isModal());
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Escape does not cut the wait short: only the timer closes the splash.
    QTimer::singleShot(0, &splash, [&splash] { QTest::keyClick(&splash, Qt::Key_Escape); });
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY(elapsed.elapsed() >= 40);
    QVERIFY(!splash.isVisible());
  }
};

QTEST_MAIN(AuxiliaryWindowsTest)
#include "auxiliary_windows_test.moc"
