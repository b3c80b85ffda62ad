/*
 * Tests the dialler against the mock NetworkManager: which profiles it offers, how a dial moves
 * through its states, what it writes into the profile and which connections it ends. In each test
 * nm holds both the bus and the dialler, and the first call of ras() makes the dialler, so what is
 * added earlier is there from its start. Changes announced by signals or late replies reach it
 * only while the event loop runs, hence the QTRY macros; plain comparisons check what has to hold
 * as soon as a call returns.
 */
#include "network_manager_dialup.h"
#include "transport/dialup_network_manager.h"

#include <QTest>

#include <vector>

using vantelo::NetworkManagerDialUpControl;
using vantelo::test::NetworkManagerDialUp;

namespace {
// NetworkManager's numbers for the state of an active connection, as setActiveState() takes them.
// The dialler's own states are a separate scale and must not be mixed with these; 3, deactivating,
// is not used here.
constexpr uint kNmActivating = 1;
constexpr uint kNmActivated = 2;
constexpr uint kNmDeactivated = 4;
const QString kGsm = QStringLiteral("gsm");
} // namespace

class TestDialUpNetworkManager : public QObject {
  Q_OBJECT

private slots:
  void withoutNetworkManagerNothingConnects() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.networkManager = false}));
    NetworkManagerDialUpControl& ras = nm.ras();
    QCOMPARE(ras.entryCount(), 0);
    // With no entries even index 0 is out of range, and gives an empty name.
    QCOMPARE(ras.entryName(0), QString());
    QVERIFY(!ras.connected());
    QCOMPARE(ras.state(), vantelo::kDialUpStateNone);
    ras.setEntryToDial(QStringLiteral("Mobile"));
    QVERIFY(!ras.dial());
    QVERIFY(!ras.connected());
    // Before the dial the state was kDialUpStateNone; a dial that cannot start leaves one above
    // kDialUpStateConnected, so the two cases can be told apart.
    QVERIFY(ras.state() > vantelo::kDialUpStateConnected);
  }

  void entriesAreTheOnDemandProfilesByName() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start());
    // The type decides whether a profile is an entry: gsm, pppoe and vpn are, Wi-Fi and Ethernet
    // are not. For bluetooth the type inside its own group decides: "dun" is an entry, "panu" is
    // not. The profiles are added out of order so that the sorting shows.
    nm.mock.addProfile(QStringLiteral("Zeta mobile"), kGsm);
    nm.mock.addProfile(QStringLiteral("alpha DSL"), QStringLiteral("pppoe"));
    nm.mock.addProfile(QStringLiteral("Office VPN"), QStringLiteral("vpn"));
    nm.mock.addProfile(QStringLiteral("Home Wi-Fi"), QStringLiteral("802-11-wireless"));
    nm.mock.addProfile(QStringLiteral("Wired"), QStringLiteral("802-3-ethernet"));
    nm.mock.addProfile(QStringLiteral("Phone DUN"), QStringLiteral("bluetooth"),
                       {{QStringLiteral("bluetooth"), {{QStringLiteral("type"), "dun"}}}});
    nm.mock.addProfile(QStringLiteral("Phone PAN"), QStringLiteral("bluetooth"),
                       {{QStringLiteral("bluetooth"), {{QStringLiteral("type"), "panu"}}}});
    NetworkManagerDialUpControl& ras = nm.ras();
    // Sorted without regard to case: by character code "alpha DSL" would come last, since small
    // letters follow capitals.
    const QStringList expected{QStringLiteral("alpha DSL"), QStringLiteral("Office VPN"),
                               QStringLiteral("Phone DUN"), QStringLiteral("Zeta mobile")};
    QCOMPARE(ras.entryCount(), expected.size());
    for (int i = 0; i < ras.entryCount(); ++i) {
      QCOMPARE(ras.entryName(i), expected[i]);
    }
    QCOMPARE(ras.entryName(-1), QString());
    // Four entries have the indexes 0 to 3, so 4 is the first one past the end.
    QCOMPARE(ras.entryName(4), QString());

    nm.mock.addProfile(QStringLiteral("Backup modem"), QStringLiteral("cdma"));
    // The dialler exists by now, so it learns of the new profile through the event loop. The name
    // is sorted in rather than appended: it takes index 1, and the entries from "Office VPN" on
    // move up by one.
    QTRY_COMPARE(ras.entryCount(), 5);
    QCOMPARE(ras.entryName(0), QStringLiteral("alpha DSL"));
    QCOMPARE(ras.entryName(1), QStringLiteral("Backup modem"));
  }

  void dialFollowsTheActivationAndReportsEveryChange() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.gsmProfiles = {QStringLiteral("Mobile")}}));
    NetworkManagerDialUpControl& ras = nm.ras();
    std::vector<int32_t> reported;
    // Records the changes in order. Looking at state() from time to time could miss one that is
    // soon followed by another.
    ras.setStateChangedHandler([&reported](int32_t state) { reported.push_back(state); });
    ras.setEntryToDial(QStringLiteral("Mobile"));
    QVERIFY(ras.dial());
    // connected() is already true while the activation is only requested: it covers a dial in
    // progress, so state() has to be asked whether the link is up.
    QVERIFY(ras.connected());
    QCOMPARE(ras.state(), NetworkManagerDialUpControl::kStateRequested);
    QTRY_COMPARE(ras.state(), vantelo::kDialUpStateConnected);
    QCOMPARE(ras.stateText(), QStringLiteral("Connected"));
    QCOMPARE(nm.mock.activeConnections().size(), 1);
    const QString active = nm.mock.activeConnections().constFirst();

    // The mock reports connected without passing through activating, so that state is set by hand
    // here, followed by activated and deactivated.
    nm.mock.setActiveState(active, kNmActivating);
    QTRY_COMPARE(ras.state(), NetworkManagerDialUpControl::kStateActivating);
    QCOMPARE(ras.stateText(), QStringLiteral("Bringing the connection up"));
    nm.mock.setActiveState(active, kNmActivated);
    QTRY_COMPARE(ras.state(), vantelo::kDialUpStateConnected);
    nm.mock.setActiveState(active, kNmDeactivated);
    QTRY_COMPARE(ras.state(), NetworkManagerDialUpControl::kStateDisconnected);
    QVERIFY(!ras.connected());
    // Five changes give five reports: the request counts as one, and no state is reported twice in
    // a row.
    const std::vector<int32_t> expected{
        NetworkManagerDialUpControl::kStateRequested, vantelo::kDialUpStateConnected,
        NetworkManagerDialUpControl::kStateActivating, vantelo::kDialUpStateConnected,
        NetworkManagerDialUpControl::kStateDisconnected};
    QCOMPARE(reported, expected);
  }

  void credentialsGoIntoTheProfileInMemory() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start());
    // The apn is there to show that the credentials are merged into the gsm group instead of
    // replacing it.
    const QString profile = nm.mock.addProfile(QStringLiteral("Mobile"), kGsm,
                                               {{kGsm, {{QStringLiteral("apn"), "internet"}}}});
    NetworkManagerDialUpControl& ras = nm.ras();
    ras.setEntryToDial(QStringLiteral("Mobile"));
    ras.setUserName(QStringLiteral("camera"));
    ras.setDomain(QStringLiteral("FIELD"));
    ras.setPassword(QStringLiteral("s3cret"));
    QVERIFY(ras.dial());
    // Read without running the event loop, so the update has to be on its way to NetworkManager
    // before dial() returns.
    const QVariantMap gsm = nm.mock.profileGroup(profile, kGsm);
    // Domain and user are joined by one backslash, doubled only in the source: FIELD\camera.
    QCOMPARE(gsm.value(QStringLiteral("username")).toString(), QStringLiteral("FIELD\\camera"));
    QCOMPARE(gsm.value(QStringLiteral("password")).toString(), QStringLiteral("s3cret"));
    QCOMPARE(gsm.value(QStringLiteral("apn")).toString(), QStringLiteral("internet"));
    // The station shows this text in its captions, so the password must not appear in it.
    QVERIFY(!ras.stateText().contains(QStringLiteral("s3cret")));
  }

  void hangUpEndsOnlyTheStationsOwnConnection() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.modem = true, .gsmProfiles = {QStringLiteral("Mobile")}}));
    const QString vpn = nm.mock.addProfile(QStringLiteral("User VPN"), QStringLiteral("vpn"));
    // Activated before the dialler is made, which therefore meets a connection it did not dial and
    // must not take for its own.
    const QString users = nm.mock.activateElsewhere(vpn);
    NetworkManagerDialUpControl& ras = nm.ras();
    QVERIFY(!ras.connected());
    QCOMPARE(ras.state(), vantelo::kDialUpStateNone);
    // A hang-up with no dial of its own succeeds and leaves the other connection alone.
    QVERIFY(ras.hangUp());
    QVERIFY(nm.mock.activeConnections().contains(users));

    ras.setEntryToDial(QStringLiteral("Mobile"));
    QVERIFY(ras.dial());
    QTRY_COMPARE(ras.state(), vantelo::kDialUpStateConnected);
    // The user's VPN and the dialled entry are up side by side, so the hang-up has two to choose
    // from.
    QCOMPARE(nm.mock.activeConnections().size(), 2);
    QVERIFY(ras.hangUp());
    QVERIFY(!ras.connected());
    QCOMPARE(ras.state(), NetworkManagerDialUpControl::kStateDisconnected);
    // Compares the whole list: the dialled connection is gone and the user's is the only one left.
    QCOMPARE(nm.mock.activeConnections(), QStringList{users});
  }

  void aHangUpBeforeTheActivationAnswersEndsItOnArrival() {
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.modem = true, .gsmProfiles = {QStringLiteral("Mobile")}}));
    NetworkManagerDialUpControl& ras = nm.ras();
    ras.setEntryToDial(QStringLiteral("Mobile"));
    QVERIFY(ras.dial());
    // No event loop runs between the two calls, so the answer naming the new connection has not
    // been handled yet. The dialler has to remember the hang-up and end the connection once the
    // answer comes.
    QVERIFY(ras.hangUp());
    QVERIFY(!ras.connected());
    QTRY_VERIFY(nm.mock.activeConnections().isEmpty());
    // The late answer must not turn the state back to connected.
    QCOMPARE(ras.state(), NetworkManagerDialUpControl::kStateDisconnected);
  }

  void failures_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("refuseActivation");
    QTest::addColumn<bool>("dialStarts");
    QTest::addColumn<QString>("detail");
    // An unknown name is found before anything is requested, so dial() returns false. A refusal
    // comes from NetworkManager afterwards, so in the second row dial() returns true and the
    // failure follows.
    QTest::newRow("no such entry") << "Nowhere" << false << false << "Nowhere";
    QTest::newRow("activation refused") << "Mobile" << true << true << "No modem";
  }

  void failures() {
    QFETCH(QString, entry);
    QFETCH(bool, refuseActivation);
    QFETCH(bool, dialStarts);
    QFETCH(QString, detail);
    NetworkManagerDialUp nm;
    QVERIFY(nm.start({.gsmProfiles = {QStringLiteral("Mobile")}}));
    if (refuseActivation) {
      nm.mock.failActivations();
    }
    NetworkManagerDialUpControl& ras = nm.ras();
    ras.setEntryToDial(entry);
    QCOMPARE(ras.dial(), dialStarts);
    // Both rows end in the same state: the first is there when dial() returns, the second once the
    // error reply has been handled.
    QTRY_COMPARE(ras.state(), NetworkManagerDialUpControl::kStateFailed);
    QVERIFY(!ras.connected());
    // The text has to name the cause: the entry that was looked for, or the message NetworkManager
    // sent.
    QVERIFY2(ras.stateText().contains(detail), qPrintable(ras.stateText()));
  }
};

QTEST_GUILESS_MAIN(TestDialUpNetworkManager)
#include "test_dialup_network_manager.moc"
