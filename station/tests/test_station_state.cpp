// The parts of the station's state that keep invariants of their own: tick counts that never go
// below nothing, a switch-box camera that is one of the eight or none, and an upload that waits
// for the control only while a picture is pending.
#include "station/station_state.h"

#include <QtTest>

using namespace vantelo;

// The tests drive the state objects directly, with plain calls in place of timers and devices.
// Each test builds a new object, so the order of the tests does not matter here.
class StationStateTest : public QObject {
  Q_OBJECT

private slots:
  void theCycleCountsTicksDownToNothing() {
    // A countdown of -5 reads back as 0. From 2, two ticks are counted with true, and the third
    // call answers false with the countdown at 0.
    CaptureCycleState cycle;
    cycle.setCountdown(-5);
    QCOMPARE(cycle.countdown(), int16_t{0});
    cycle.setCountdown(2);
    QVERIFY(cycle.countOneTick());
    QVERIFY(cycle.countOneTick());
    QVERIFY(!cycle.countOneTick()); // the capture is due
    QCOMPARE(cycle.countdown(), int16_t{0});

    cycle.holdFor(1);
    QVERIFY(cycle.takeHeldTick());
    QVERIFY(!cycle.takeHeldTick());
    cycle.holdFor(-3);
    QCOMPARE(cycle.holdTicks(), int16_t{0});
  }

  void turningOnStartsTheCycleOver() {
    CaptureCycleState cycle;
    QVERIFY(cycle.paused());
    cycle.setCountdown(9);
    // Gives the cycle a due time besides the countdown of 9. turnOn() has to drop both, or the new
    // cycle would start from values of the old one.
    cycle.alignTo(60, QDateTime(QDate(2026, 12, 19), QTime(12, 1)));
    cycle.turnOn();
    QVERIFY(!cycle.paused());
    QCOMPARE(cycle.countdown(), int16_t{0});
    QVERIFY(!cycle.alignedDue().isValid());
    cycle.turnOff();
    QVERIFY(cycle.paused());
  }

  void theSwitchBoxSelectsOneOfItsCamerasOrNone_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("afterAdvance");
    QTest::newRow("first") << 1 << 1 << 2;
    QTest::newRow("last wraps") << 8 << 8 << 1;
    QTest::newRow("none") << 0 << 0 << 1;
    QTest::newRow("above the box") << 9 << 0 << 1;
    QTest::newRow("negative") << -1 << 0 << 1;
  }
  void theSwitchBoxSelectsOneOfItsCamerasOrNone() {
    QFETCH(int, set);
    QFETCH(int, current);
    QFETCH(int, afterAdvance);
    SwitchBoxState box;
    // The columns are int while the setter works on int16_t. QCOMPARE needs one type on both
    // sides, hence int{...} below.
    box.setCurrentCamera(static_cast<int16_t>(set));
    QCOMPARE(int{box.currentCamera()}, current);
    box.advance();
    QCOMPARE(int{box.currentCamera()}, afterAdvance);
  }

  // commandSent() answers whether the line changed between working and failing, not whether the
  // command succeeded: success, failure, failure, success gives false, true, false, true.
  void theSwitchBoxTellsOnlyAChangeOfItsLine() {
    SwitchBoxState box;
    QVERIFY(!box.commandSent(true)); // working, as it was
    QVERIFY(box.commandSent(false));
    QVERIFY(box.failing());
    QVERIFY(!box.commandSent(false));
    QVERIFY(box.commandSent(true));
    QVERIFY(!box.failing());
  }

  void anUploadWaitsOnlyForAPendingPicture() {
    FtpUploadState upload;
    upload.waitForControl();
    QVERIFY(!upload.uploadWaiting());
    upload.pictureWritten();
    upload.waitForControl();
    QVERIFY(upload.uploadWaiting());
    QVERIFY(upload.publishedName().isEmpty());
    // Starting to send ends both the pending picture and the wait, and only now is there a
    // published name.
    upload.sendingStarted(QStringLiteral("webcam.jpg"));
    QVERIFY(!upload.imagePending());
    QVERIFY(!upload.uploadWaiting());
    QCOMPARE(upload.publishedName(), QStringLiteral("webcam.jpg"));
  }

  void aDroppedLineLeavesNoLinkAndNoDial() {
    DialUpLinkState link;
    link.setLinkUp(true);
    link.dialIssued();
    link.lineDropped();
    QVERIFY(!link.linkUp());
    QVERIFY(!link.dialRequested());
  }
};

QTEST_GUILESS_MAIN(StationStateTest)
#include "test_station_state.moc"
