// The dial-up link's steps inside the real tick, against NetworkManager on a private bus.
#include "fake_dialup.h"
#include "network_manager_dialup.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "transport/dialup_network_manager.h"
#include "transport_station.h"

#include <QTest>

#include <algorithm>

using namespace vantelo;
using namespace vantelo::test;

namespace {

const QString kEntry = QStringLiteral("Mobile");

// A base listed before TransportStation, because bases are built in that order: ftp has to exist
// when it is handed to TransportStation's constructor. As a member of DialUpStation it would be
// built too late.
struct WithRecordedFtp {
  RecordingFtp ftp;
};

/// A dial-up station whose entry is kEntry; FTP is recorded, not sent.
struct DialUpStation : WithRecordedFtp, TransportStation {
  explicit DialUpStation(DialUpControl& dialup) : TransportStation(ftp, dialup) {
    settings.RASStatus = true;
    settings.LANStatus = false;
    settings.FTPStatus = true;
    settings.RASUserID = QStringLiteral("camera");
    settings.RASPassword = QStringLiteral("s3cret");
    ctx->state.dialUpLink.setEntryName(kEntry);
    // Carries the dialler's state changes to the station outside a tick; the tests below wait for
    // captions that appear this way.
    ConnectRasEvents(*ctx);
  }
  /// Dials and ticks until the station's link is up; false when the dialler does not report the
  /// connection in time or the link check does not take it up.
  bool bringLinkUp() {
    tick();
    // The connection is reported over the bus, so the wait has to run the event loop; the tick
    // after it lets the link check see the new state.
    if (!QTest::qWaitFor([this] { return ctx->dialUp.state() == kDialUpStateConnected; })) {
      return false;
    }
    tick();
    return ctx->state.dialUpLink.linkUp();
  }
  // Counts since the station was made, so a test can tell a first logon from a repeated one.
  int logons() const {
    return static_cast<int>(std::count(ftp.actions.begin(), ftp.actions.end(), FtpAction::Logon));
  }
};

} // namespace

class TestDialUpLink : public QObject {
  Q_OBJECT

private slots:
  void progressCaptions_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // The rows pin how the caption depends on the length of the text: eight or nine characters are
    // shown with the state behind them, while five or none give way to "Dial-Up State: " and the
    // number.
    QTest::newRow("long text") << 5 << "Dialling"
                               << "Dialling :5";
    QTest::newRow("nine characters") << 5 << "Ringing.."
                                     << "Ringing.. :5";
    QTest::newRow("five characters") << 3 << "Ready"
                                     << "Dial-Up State: 3";
    QTest::newRow("empty text") << 3 << ""
                                << "Dial-Up State: 3";
  }

  void progressCaptions() {
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    FakeDialUp dialup;
    // The dialler counts as connected while its state is still another one, as during a dial in
    // progress. The step then has to show progress and leave the link down.
    dialup.Connected = true;
    dialup.State = state;
    dialup.Text = text;
    DialUpStation station(dialup);
    // Marks the dial as made without a tick, so that DialUpStep is tested on its own.
    station.ctx->state.dialUpLink.dialIssued();
    DialUpStep(*station.ctx);
    QCOMPARE(station.view.captions.constLast(), caption);
    QVERIFY(!station.ctx->state.dialUpLink.linkUp());
  }

  void aDialledLinkCarriesTheCycleAndTheLogon() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.gsmProfiles = {kEntry}}));
    NetworkManagerDialUpControl& ras = nm.ras();
    DialUpStation station(ras);
    StationState& state = station.ctx->state;

    QVERIFY(!station.tick()); // dials; the tick belongs to the link
    QVERIFY(state.dialUpLink.dialRequested());
    QVERIFY(station.view.captions.contains(QStringLiteral(" Dial-Up Status: 0")));
    QVERIFY(station.view.captions.contains(QStringLiteral("Asking NetworkManager to connect :1")));
    QTRY_COMPARE(ras.state(), kDialUpStateConnected);
    QCOMPARE(station.view.captions.constLast(),
             QStringLiteral("Connected")); // the state-change event
    const QString active = nm.mock.activeConnections().constFirst();

    // The mock goes straight from the request to connected, so the test moves the connection back
    // to NetworkManager's state 1, activating, to see a tick in the middle of a dial.
    nm.mock.setActiveState(active, 1);
    QTRY_COMPARE(station.view.captions.constLast(), QStringLiteral("Bringing the connection up"));
    QVERIFY(!station.tick());
    // A tick during activation adds the dialler's own state, 2, to the text, where the event alone
    // showed the text without it.
    QCOMPARE(station.view.captions.constLast(), QStringLiteral("Bringing the connection up :2"));
    nm.mock.setActiveState(active, 2);
    QTRY_VERIFY(ras.state() == kDialUpStateConnected);
    // The tick that takes the link up still returns false and does not log on; only the next one
    // runs the cycle.
    QVERIFY(!station.tick());
    QVERIFY(state.dialUpLink.linkUp());
    QCOMPARE(station.logons(), 0);
    QVERIFY(station.tick()); // the cycle runs: FTP logon and the first capture
    QCOMPARE(station.logons(), 1);
    // Still one connection: the ticks in between did not dial a second time.
    QCOMPARE(nm.mock.activeConnections().size(), 1);
  }

  void aDroppedLinkIsHeldForTenTicksThenDialledAgain() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.modem = true, .gsmProfiles = {kEntry}}));
    NetworkManagerDialUpControl& ras = nm.ras();
    DialUpStation station(ras);
    StationState& state = station.ctx->state;
    QVERIFY(station.bringLinkUp());

    // State 4 is NetworkManager's deactivated; it ends the connection from outside, without a
    // hang-up by the station.
    nm.mock.setActiveState(nm.mock.activeConnections().constFirst(), 4);
    QTRY_VERIFY(!ras.connected());
    station.tick(); // the link check finds it dead; the same tick goes on and dials again
    QVERIFY(!state.dialUpLink.linkUp());
    QCOMPARE(state.cycle.holdTicks(), int16_t{10});
    QVERIFY(state.dialUpLink.dialRequested());
    QTRY_COMPARE(ras.state(), kDialUpStateConnected);
    // Taken after the redial, so that the comparison below covers just the ticks of the hold.
    const int captures = station.imagesWritten;
    // The dialler is connected again, yet the hold of 10 keeps the link down. After the tenth tick
    // the hold is 0 and the link still down, the eleventh takes the link up, and the twelfth runs
    // the cycle.
    for (int tick = 0; tick < 10; ++tick) {
      station.tick();
      QVERIFY(!state.dialUpLink.linkUp());
    }
    QCOMPARE(station.imagesWritten, captures);
    QCOMPARE(state.cycle.holdTicks(), int16_t{0});
    station.tick();
    QVERIFY(state.dialUpLink.linkUp());
    QVERIFY(station.tick());
  }

  void aRefusedActivationIsHungUpAndRetried() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.gsmProfiles = {kEntry}, .failActivations = true}));
    NetworkManagerDialUpControl& ras = nm.ras();
    DialUpStation station(ras);
    StationState& state = station.ctx->state;
    station.tick();
    // The refusal is an answer to a request already sent, so it arrives through the event loop and
    // not from the tick that dialled.
    QTRY_COMPARE(ras.state(), NetworkManagerDialUpControl::kStateFailed);
    QVERIFY(station.view.captions.constLast().contains(QStringLiteral("No modem")));
    station.tick(); // the link check finds the dial dead
    QVERIFY(!state.dialUpLink.linkUp());
    // A failed dial starts the same hold of 10 ticks as a dropped link.
    QCOMPARE(state.cycle.holdTicks(), int16_t{10});
    QCOMPARE(station.imagesWritten, 0);
  }

  void theHangUpEndsTheStationsLink() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.modem = true, .gsmProfiles = {kEntry}}));
    NetworkManagerDialUpControl& ras = nm.ras();
    DialUpStation station(ras);
    QVERIFY(station.bringLinkUp());
    // Called directly, with no tick around it. The checks that follow do not wait, so the
    // connection has to be gone and the link state reset by the time it returns.
    HangUpDialUp(*station.ctx);
    QVERIFY(nm.mock.activeConnections().isEmpty());
    QVERIFY(!station.ctx->state.dialUpLink.linkUp());
    QVERIFY(!station.ctx->state.dialUpLink.dialRequested());
    // A hang-up also starts the hold, so the next ticks do not take up a link at once.
    QCOMPARE(station.ctx->state.cycle.holdTicks(), int16_t{10});
  }

  void withoutNetworkManagerTheLinkStaysDown() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.networkManager = false}));
    NetworkManagerDialUpControl& ras = nm.ras();
    QCOMPARE(ras.entryCount(), 0);
    DialUpStation station(ras);
    // Several ticks, because the link has to stay down after a failed dial too, not just before
    // the first one; no capture or logon may slip through.
    for (int tick = 0; tick < 3; ++tick) {
      station.tick();
      QVERIFY(!station.ctx->state.dialUpLink.linkUp());
    }
    QCOMPARE(station.imagesWritten, 0);
    QCOMPARE(station.logons(), 0);
  }
};

// Gives the tests the event loop that D-Bus signals need, without a display.
QTEST_GUILESS_MAIN(TestDialUpLink)
#include "test_dialup_link.moc"
