// The capture cycle driven tick by tick: countdown texts, capture spacing, snapshot, no capture
// file, hold-off, the debug list limit and the order of the transport steps.
#include "station/capture_cycle.h"

#include "station_fakes.h"

#include <QtTest>

#include <map>

using namespace vantelo;
using namespace vantelo::test;

using StatusByTick = QMap<int, QString>;

namespace {

/// The transport steps record the order they ran in.
QStringList g_steps;
// The steps log and do nothing else, so no dialling, logon or transfer alters the link or upload
// state a test has set. The log outlives a test; clear it before the tick to be examined.
TransportSteps RecordingSteps() {
  TransportSteps steps;
  steps.LinkCheck = [](StationContext&) { g_steps << QStringLiteral("link"); };
  steps.DialUpStep = [](StationContext&) { g_steps << QStringLiteral("dial"); };
  steps.FtpLogonStep = [](StationContext&) { g_steps << QStringLiteral("logon"); };
  steps.FtpTransferStep = [](StationContext&) { g_steps << QStringLiteral("transfer"); };
  return steps;
}

/// A station whose device is ready, turned on, with the shutter sound marking each capture.
struct RunningStation : TestStation {
  explicit RunningStation(int16_t rate, int16_t scale) {
    settings.CaptureRate = rate;
    settings.Scale = scale;
    // -1 turns the shutter sound on, and tick() recognises a capture by that sound. A test that
    // sets 0 can no longer rely on what tick() returns.
    settings.SoundSetting = -1;
    // A tick needs a path that is not blank to get as far as capturing.
    settings.ImageFilePath = QStringLiteral("/nonexistent/dir/tarnix.jpg");
    // This must come before the toggle, which does nothing while the device is not ready.
    ctx->state.VideoReady = true;
    ToggleCapture(*ctx);
  }
  /// Runs one tick; returns true when it captured (played the shutter sound).
  bool tick() {
    // The log grows over the whole test, so a capture shows as one more "Play" than before the
    // tick, not as the presence of one.
    const qsizetype plays = sound.log.count(QStringLiteral("Play"));
    TmrMainTick(*ctx, RecordingSteps());
    return sound.log.count(QStringLiteral("Play")) > plays;
  }
};

/// A running station on the clock: each tick comes the timer's interval after the last on a
/// clock of the test's own, starting 0.4 s past the second, as a timer started at an odd moment
/// would.
struct ClockStation : RunningStation {
  ClockStation(int16_t rate, int16_t scale, const QDateTime& start)
      : RunningStation(rate, scale), clock(start) {
    // The base constructor has already turned the cycle on, but no tick has run yet, so the first
    // tick already sees the alignment.
    settings.AlignToClock = true;
    // The lambda reads the member at every call, so moving `clock` moves the station's time. It
    // holds `this`, so the station must stay where it was built.
    ctx->now = [this] { return clock; };
  }
  /// Ticks, the timer's interval apart, up to and including the tick at `last`; records each
  /// capture's time.
  void tickUntil(const QDateTime& last) {
    // On return `clock` stands at the first tick after `last`, which has not run yet, so a
    // following call goes on without repeating or losing a tick.
    while (clock <= last) {
      if (tick()) {
        captures << clock.toString(QStringLiteral("hh:mm:ss.zzz"));
      }
      // The interval is read after the tick, because the tick may change it: a start at .400 still
      // gives captures at .000, which takes one step shorter than a second.
      clock = clock.addMSecs(view.interval);
    }
  }
  QDateTime clock;
  QStringList captures;
};

const QDate kDay(2026, 12, 18);

// The 400 ms make a capture on the whole second distinguishable from one that merely follows the
// start.
QDateTime At(int hour, int minute, int second) {
  return QDateTime(kDay, QTime(hour, minute, second, 400));
}

} // namespace

class CaptureCycleTest : public QObject {
  Q_OBJECT

private slots:
  void turningOnAndOff() {
    TestStation station;
    ToggleCapture(*station.ctx);
    QVERIFY(station.ctx->state.cycle.paused()); // not ready: nothing happens
    QVERIFY(!station.view.timer);

    station.ctx->state.VideoReady = true;
    ToggleCapture(*station.ctx);
    QVERIFY(!station.ctx->state.cycle.paused());
    QVERIFY(station.view.videoFace == VideoFace::CamButDn);
    QVERIFY(station.view.timer);
    QCOMPARE(station.view.interval, 1000);
    QCOMPARE(station.ctx->state.shown.statusText.english(), QStringLiteral(" Initializing..."));

    ToggleCapture(*station.ctx);
    QVERIFY(station.ctx->state.cycle.paused());
    QVERIFY(station.view.videoFace == VideoFace::VideoOn);
    QVERIFY(!station.view.timer);
    QCOMPARE(station.ctx->state.shown.statusText.english(), QStringLiteral(" Capture disabled"));
  }

  void aSnapshotWithTheCycleOffIsTakenAtOnce() {
    RunningStation station(30, 1);
    // The constructor turned the cycle on, so the toggle below turns it off again.
    ToggleCapture(*station.ctx);
    QVERIFY(station.ctx->state.cycle.paused());
    QVERIFY(station.view.snapshotEnabled);
    const qsizetype plays = station.sound.log.count(QStringLiteral("Play"));
    SnapshotClick(*station.ctx);
    QCOMPARE(station.sound.log.count(QStringLiteral("Play")), plays + 1);
    QVERIFY(station.view.snapshotFace == SnapshotFace::SnapshotUp);
    // With the timer still off, the picture came from the click itself and not from a tick.
    QVERIFY(!station.view.timer);
  }

  void quickCamKindsTickEvery200ms_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("interval");
    QTest::newRow("ordinary") << 0 << 1000;
    QTest::newRow("QuickCam") << 1000 << 200;
    QTest::newRow("Color QuickCam") << 1001 << 200;
  }
  void quickCamKindsTickEvery200ms() {
    QFETCH(int, kind);
    TestStation station;
    station.ctx->state.VideoReady = true;
    // The kind has to be set before the toggle, since turning the cycle on is what sets the
    // interval checked here.
    station.ctx->state.CameraKind = kind;
    ToggleCapture(*station.ctx);
    QTEST(station.view.interval, "interval");
  }

  // Captures lie rate x scale ticks apart, and the first tick captures. A snapshotBeforeTick of 0
  // means no snapshot, as ticks are numbered from 1.
  void countdownSequences_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("snapshotBeforeTick");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("captureTicks");
    QTest::addColumn<StatusByTick>("statusAtTick");
    // After the capture on tick 1 the text on tick n is 31 - n: 29 on tick 2, 1 on tick 30. Tick
    // 31 captures instead of showing 0.
    QTest::newRow("30 seconds: 30 ticks apart")
        << 30 << 1 << 0 << 62 << QList<int>{1, 31, 61}
        << StatusByTick{{1, QStringLiteral(" Writing captured image to disk...")},
                        {2, QStringLiteral(" Next capture in 29 seconds")},
                        {30, QStringLiteral(" Next capture in 1 seconds")},
                        {31, QStringLiteral(" Writing captured image to disk...")}};
    // The scale of 60 makes the rate minutes: 2 x 60 = 120 ticks, so the second capture is on tick
    // 121 and the text counts in seconds throughout.
    QTest::newRow("2 minutes: 120 ticks apart")
        << 2 << 60 << 0 << 122 << QList<int>{1, 121}
        << StatusByTick{{2, QStringLiteral(" Next capture in 119 seconds")},
                        {120, QStringLiteral(" Next capture in 1 seconds")}};
    QTest::newRow("every second") << 1 << 1 << 0 << 3 << QList<int>{1, 2, 3} << StatusByTick{};
    // Tick 5 shows 31 - 5 = 26. The snapshot is taken on tick 6 and restarts the count, so tick 7
    // shows 29 and not 24.
    QTest::newRow("snapshot while counting")
        << 30 << 1 << 6 << 8 << QList<int>{1, 6}
        << StatusByTick{{5, QStringLiteral(" Next capture in 26 seconds")},
                        {7, QStringLiteral(" Next capture in 29 seconds")}};
  }
  void countdownSequences() {
    QFETCH(int, rate);
    QFETCH(int, scale);
    QFETCH(int, snapshotBeforeTick);
    QFETCH(int, ticks);
    QFETCH(QList<int>, captureTicks);
    QFETCH(StatusByTick, statusAtTick);
    RunningStation station(static_cast<int16_t>(rate), static_cast<int16_t>(scale));
    QList<int> captured;
    for (int tick = 1; tick <= ticks; ++tick) {
      if (tick == snapshotBeforeTick) {
        // With the cycle running, the click only presses the button; the next tick takes the
        // picture and releases the button, which the check after the tick confirms.
        SnapshotClick(*station.ctx);
        QVERIFY(station.view.snapshotFace == SnapshotFace::SnapshotDn);
      }
      if (station.tick()) {
        captured << tick;
        QVERIFY(station.view.snapshotFace == SnapshotFace::SnapshotUp);
      }
      if (statusAtTick.contains(tick)) {
        QCOMPARE(station.ctx->state.shown.statusText.english(), statusAtTick.value(tick));
      }
    }
    QCOMPARE(captured, captureTicks);
  }

  void uploadedImageShowsTheTransferBeforeTheCount() {
    RunningStation station(30, 1);
    station.ctx->state.ftpUpload.setLink(FtpLink::Connected);
    station.tick();                                        // the capture tick
    QVERIFY(!station.ctx->state.ftpUpload.imagePending()); // nothing waits: the upload has started
    // Drops the captions of the start and the capture tick, leaving those of the next tick alone.
    station.view.captions.clear();
    station.tick();
    // Both captions come from a single tick. The view's log is compared because the status text
    // would hold just the later one.
    QCOMPARE(station.view.captions,
             (QStringList{" Image transfer in progress...", " Next capture in 29 seconds"}));
  }

  void soundCommandsPerCapture() {
    // A rate of 1 makes every tick a capture.
    RunningStation station(1, 1);
    station.tick();
    station.tick();
    const QString file = QStringLiteral("file ") + ShutterSoundPath(*station.ctx);
    // The first capture has nothing to close and goes straight to "Open" and "Play". The second
    // finds the sound still open, so it closes it and names the file again before opening.
    QCOMPARE(station.sound.log, (QStringList{"Open", "Play", "Close", file, "Open", "Play"}));
    station.settings.SoundSetting = 0;
    station.sound.log.clear();
    station.tick();
    station.tick();
    station.tick();
    // Switched off while open: one "Close", then silence.
    QCOMPARE(station.sound.log, (QStringList{"Close", file}));
  }

  void noCaptureFileTurnsTheCycleOff() {
    RunningStation station(30, 1);
    // Spaces alone count as no file, just as an empty path does.
    station.settings.ImageFilePath = QStringLiteral("   ");
    QVERIFY(!station.tick());
    QCOMPARE(station.ctx->state.shown.statusText.english(),
             QStringLiteral(" No capture file configured!"));
    // The tick itself turned the cycle off: the timer is stopped and the button is back to its off
    // face, as after a toggle by hand.
    QVERIFY(station.ctx->state.cycle.paused());
    QVERIFY(!station.view.timer);
    QVERIFY(station.view.videoFace == VideoFace::VideoOn);
  }

  void holdTicksSkipWholeTicks() {
    RunningStation station(30, 1);
    // Each held tick uses up one of the three. The fourth is then the first real tick of the
    // cycle, and so it captures.
    station.ctx->state.cycle.holdFor(3);
    g_steps.clear();
    for (int i = 0; i < 3; ++i) {
      QVERIFY(!station.tick());
    }
    QVERIFY(g_steps.isEmpty());
    // A held tick returns before it even pumps events, not just before the transport steps.
    QCOMPARE(station.view.eventPumps, 0);
    QVERIFY(station.tick());
  }

  void debugListClearedPast500Lines_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("debugMode");
    QTest::addColumn<bool>("cleared");
    // The limit is strict: 501 lines are cleared, 500 stay. With debug mode off, even 501 stay.
    QTest::newRow("501 lines") << 501 << true << true;
    QTest::newRow("500 lines") << 500 << true << false;
    QTest::newRow("debug window closed") << 501 << false << false;
  }
  void debugListClearedPast500Lines() {
    QFETCH(int, lines);
    QFETCH(bool, debugMode);
    QFETCH(bool, cleared);
    RunningStation station(30, 1);
    station.settings.ImageFilePath.clear(); // the tick ends early, adding no lines
    for (int i = 0; i < lines; ++i) {
      station.view.debugLines << QStringLiteral("line");
    }
    station.ctx->state.shown.debugMode = debugMode;
    station.tick();
    QCOMPARE(station.view.debugLines.isEmpty(), cleared);
  }

  // The link check runs in every row. Dialling needs RASStatus with the link down, logon needs
  // FTPStatus, and the transfer needs a waiting image.
  void transportStepsRunInTheirTurns_data() {
    QTest::addColumn<bool>("rasStatus");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<bool>("ftpStatus");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QStringList>("steps");
    // FTP is on and an image waits, yet neither logon nor transfer follows: without a link the
    // tick ends after the dial step.
    QTest::newRow("dial-up link down")
        << true << false << true << true << QStringList{"link", "dial"};
    QTest::newRow("LAN with FTP and an image")
        << false << true << true << true << QStringList{"link", "logon", "transfer"};
    // The transfer step depends on the waiting image alone, not on FTPStatus.
    QTest::newRow("LAN without FTP")
        << false << true << false << true << QStringList{"link", "transfer"};
    QTest::newRow("nothing pending")
        << false << true << true << false << QStringList{"link", "logon"};
  }
  void transportStepsRunInTheirTurns() {
    QFETCH(bool, rasStatus);
    QFETCH(bool, linkUp);
    QFETCH(bool, ftpStatus);
    QFETCH(bool, pending);
    RunningStation station(30, 1);
    station.settings.RASStatus = rasStatus;
    station.settings.FTPStatus = ftpStatus;
    station.ctx->state.dialUpLink.setLinkUp(linkUp);
    if (pending) {
      // Marks an image as waiting without running a capture.
      station.ctx->state.ftpUpload.pictureWritten();
    }
    const QString before = station.ctx->state.shown.statusText.english();
    g_steps.clear();
    const bool captured = station.tick();
    QTEST(g_steps, "steps");
    // This would be the capturing first tick, but a tick that waits for the dial-up link takes no
    // picture and leaves the status text alone.
    if (rasStatus && !linkUp) {
      QVERIFY(!captured);
      QCOMPARE(station.ctx->state.shown.statusText.english(), before);
    }
  }

  void captureIntervalIsLimitedTo16Bits_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("ticks");
    QTest::newRow("30 s") << 30 << 1 << 30;
    QTest::newRow("2 min") << 2 << 60 << 120;
    // 32000 x 60 = 1920000 does not fit 16 bits and is held at 32767 instead of wrapping to a
    // wrong or negative count.
    QTest::newRow("largest stored rate in minutes") << 32000 << 60 << 32767;
    // 546 x 60 = 32760 is the last whole number of minutes below the limit; 547 would give 32820.
    QTest::newRow("546 min just fits") << 546 << 60 << 32760;
  }
  void captureIntervalIsLimitedTo16Bits() {
    QFETCH(int, rate);
    QFETCH(int, scale);
    // QTEST needs the same type on both sides, so the result is widened to the column's int.
    QTEST(int{CaptureTicks(static_cast<int16_t>(rate), static_cast<int16_t>(scale))}, "ticks");
  }

  void statusReachesTheTrayWhileHidden() {
    TestStation station;
    station.view.visible = false;
    SetStatus(*station.ctx, ShownText::verbatim(QStringLiteral(" Capture disabled")));
    QCOMPARE(station.view.trayRefreshes, 1);
    station.view.visible = true;
    SetStatus(*station.ctx, ShownText::verbatim(QStringLiteral(" Initializing...")));
    // The count stays at 1: with the window visible the status goes to its caption and the tray is
    // not refreshed.
    QCOMPARE(station.view.trayRefreshes, 1);
    QCOMPARE(station.view.captions.last(), QStringLiteral(" Initializing..."));
  }

  void capturesFallOnTheClockFromAnyStart_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<QStringList>("captures");
    QTest::addColumn<StatusByTick>("statusAtTick");
    // From 12:03:17.4 to 12:05:00 is 102.6 s, shown rounded up as 103. The first tick does not
    // capture here, unlike in the counted cycle; tick 104 does, on the full minute. The run ends
    // just before 12:15 would add a third capture.
    QTest::newRow("every 5 minutes from 12:03:17")
        << 5 << 60 << At(12, 3, 17) << At(12, 14, 59)
        << QStringList{QStringLiteral("12:05:00.000"), QStringLiteral("12:10:00.000")}
        << StatusByTick{{1, QStringLiteral(" Next capture in 103 seconds")},
                        {103, QStringLiteral(" Next capture in 1 seconds")},
                        {104, QStringLiteral(" Writing captured image to disk...")},
                        {105, QStringLiteral(" Next capture in 299 seconds")}};
    // 8.6 s remain to midnight, shown as 9. The 39 seconds reach 00:00:30.4 of the next day,
    // enough to include the capture at 00:00:30.
    QTest::newRow("every 15 seconds across midnight")
        << 15 << 1 << At(23, 59, 51) << At(23, 59, 51).addSecs(39)
        << QStringList{QStringLiteral("00:00:00.000"), QStringLiteral("00:00:15.000"),
                       QStringLiteral("00:00:30.000")}
        << StatusByTick{{1, QStringLiteral(" Next capture in 9 seconds")}};
    // 2 hours do not divide an hour but do divide the day, so captures fall on even hours. From
    // 10:30:00.4 there are 5399.6 s left, shown as 5400.
    QTest::newRow("every 2 hours, a divisor of the day")
        << 120 << 60 << At(10, 30, 0) << At(12, 0, 0) << QStringList{QStringLiteral("12:00:00.000")}
        << StatusByTick{{1, QStringLiteral(" Next capture in 5400 seconds")}};
    // 420 s divide neither 3600 nor 86400, so alignment gives way to counting: the first tick
    // captures at once, the next capture comes 420 ticks later, and the .400 remains.
    QTest::newRow("7 minutes divide no hour: ticks are counted")
        << 7 << 60 << At(12, 3, 17) << At(12, 10, 18)
        << QStringList{QStringLiteral("12:03:17.400"), QStringLiteral("12:10:17.400")}
        << StatusByTick{{2, QStringLiteral(" Next capture in 419 seconds")}};
  }
  void capturesFallOnTheClockFromAnyStart() {
    QFETCH(int, rate);
    QFETCH(int, scale);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, last);
    QFETCH(StatusByTick, statusAtTick);
    ClockStation station(static_cast<int16_t>(rate), static_cast<int16_t>(scale), start);
    // QMap iterates in ascending key order, which this loop needs because the clock only runs
    // forward.
    for (auto it = statusAtTick.cbegin(); it != statusAtTick.cend(); ++it) {
      // Tick n comes at most n - 1 seconds after the start, or 0.4 s earlier once the ticks have
      // moved onto whole seconds. The bound therefore takes in tick n and never tick n + 1.
      station.tickUntil(start.addSecs(it.key() - 1));
      QCOMPARE(station.ctx->state.shown.statusText.english(), it.value());
    }
    station.tickUntil(last);
    QTEST(station.captures, "captures");
  }

  void lateTickSnapshotAndNewIntervalKeepToTheClock() {
    ClockStation station(1, 60, At(12, 0, 30));
    // 12:01 has not come yet, so nothing may be captured, not even on the first tick.
    station.tickUntil(At(12, 0, 50));
    QVERIFY(station.captures.isEmpty());

    // A slow upload held the tick past 12:01: it captures at once, the next one at 12:02.
    station.clock = At(12, 1, 25);
    station.tickUntil(At(12, 2, 10));

    // The next tick, at 12:02:11, takes the snapshot. It does not restart the interval: the
    // regular capture still comes at 12:03:00, not at 12:03:11.
    SnapshotClick(*station.ctx);
    station.tickUntil(At(12, 3, 10));

    // The new rate applies to the running cycle, and the next capture is the next multiple of 5
    // minutes, 12:05, rather than 5 minutes after 12:03.
    station.settings.CaptureRate = 5;
    station.tickUntil(At(12, 10, 0));
    // Only the late capture keeps the .400; from there on the ticks are back on whole seconds.
    QCOMPARE(station.captures,
             QStringList({QStringLiteral("12:01:25.400"), QStringLiteral("12:02:00.000"),
                          QStringLiteral("12:02:11.000"), QStringLiteral("12:03:00.000"),
                          QStringLiteral("12:05:00.000"), QStringLiteral("12:10:00.000")}));
  }
};

QTEST_GUILESS_MAIN(CaptureCycleTest)
#include "test_capture_cycle.moc"
