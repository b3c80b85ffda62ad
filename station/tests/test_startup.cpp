// Start-up and shutdown on the real library: a good device, a QuickCam, a device that cannot be
// connected or gives no name, a node that does not work, no driver at all, no image memory,
// AutoStart and the web server; the image path buffer.
#include "station/startup.h"

#include "korrin32.h"
#include "station/dialup_link.h"
#include "station/station_settings.h"
#include "station/tests/fake_dialup.h"
#include "station_fakes.h"

#include <QtTest>

#include <cstdio>

#include <unistd.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Starts and shuts down a station on the library's virtual cameras and checks what that leaves in
// the state, the view, the message box and the settings store. A failure is brought about by
// replacing one entry of StartupCalls with a stub such as this one, or by naming a driver that
// does not work. StartedStation does the common part: it selects the drivers, stores the settings
// and then calls StartStation, in that order, since the start reads both. The last tests call the
// number, dial-up and link helpers without a started station.
int32_t NoName(int32_t, char*, int32_t) {
  return 0;
}
int32_t NoMemory(int32_t) {
  return KORRIN32_ERR_IMAGE_BUFFER;
}

/// The name the next DriverGetName reports.
QByteArray g_deviceName;
// The name comes from a global because this signature has no room for test data, so a test has to
// set g_deviceName before it starts the station. qstrncpy cuts a long name to the buffer and still
// ends it with a zero. The 1 stands for success, where NoName returns 0.
int32_t NamedDevice(int32_t, char* name, int32_t size) {
  qstrncpy(name, g_deviceName.constData(), static_cast<size_t>(size));
  return 1;
}

/// A camera unplugged right after it gave its name: nothing after the naming finds a driver.
int32_t NamedThenGone(int32_t window, char* name, int32_t size) {
  qstrncpy(name, "Gone", static_cast<size_t>(size));
  // The name is already written when the driver goes, and the result of the disconnect is handed
  // on as the result of the naming. The start-up is then expected to fail at the set-up for
  // capture, not with the message about a missing name.
  return MIPTVDriverDisconnect(window);
}

/// What `run` writes to standard error.
template <typename Run> QByteArray StandardErrorOf(Run run) {
  QTemporaryFile capture;
  if (!capture.open()) {
    // A text that no test expects, so that a capture file that cannot be opened fails the
    // comparison.
    return "<no capture file>";
  }
  // Text still buffered from before belongs to the old standard error and has to leave before the
  // descriptor is switched.
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(capture.handle(), STDERR_FILENO);
  run();
  // Whatever `run` left in the buffer has to reach the capture file before the descriptor is put
  // back; otherwise it would appear on the real standard error and be missing from the result.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  // The duplicated descriptor shares its position with the capture file, so after the writing it
  // stands at the end of the text, and reading from there would give nothing.
  capture.seek(0);
  return capture.readAll();
}

// A station started with the given drivers and stored settings. `started` keeps the result of
// StartStation, which stays true when just the camera fails. Copying is forbidden because each
// copy would disconnect the driver again in its destructor.
struct StartedStation : TestStation {
  StartedStation(const char* drivers, QMap<QString, QString> stored,
                 StartupCalls calls = StartupCalls::library()) {
    // The driver list has to be in place before StartStation, which looks for the devices.
    UseDrivers(drivers);
    store.values = std::move(stored);
    started = StartStation(*ctx, store, calls);
  }
  // The library is shared by the whole process, so the driver is disconnected here and the next
  // test begins without a connected one.
  ~StartedStation() { MIPTVDriverDisconnect(ctx->state.CaptureWindowHandle); }
  StartedStation(const StartedStation&) = delete;
  StartedStation& operator=(const StartedStation&) = delete;

  MemoryStore store;
  bool started = false;
};

} // namespace

class StartupTest : public QObject {
  Q_OBJECT

private slots:
  // No settings are stored, so this checks the defaults: device 0 is used although a QuickCam is
  // second in the list, AutoStart is off and the web server is not loaded.
  void goodDevice() {
    StartedStation station("virtual:rgb24-160x120,virtual:quickcam4", {});
    const StationState& state = station.ctx->state;
    QVERIFY(station.started);
    QVERIFY(state.VideoReady);
    QVERIFY(station.view.videoEnabled);
    QVERIFY(station.view.videoFace == VideoFace::VideoOn);
    QCOMPARE(state.VideoDrivers.size(), size_t{2});
    QCOMPARE(state.VideoDrivers[1].Index, 1);
    QVERIFY(state.VideoDrivers[1].Name.startsWith(QStringLiteral("QuickCam")));
    QVERIFY(!state.VideoDrivers[0].Version.isEmpty());
    // The kind follows the device in use. The QuickCam is listed as driver 1 but not selected, so
    // the kind stays 0.
    QCOMPARE(state.CameraKind, 0);
    QVERIFY(state.cycle.paused());
    QVERIFY(state.dialUpLink.supported());
    QCOMPARE(station.view.splashes, 1);
    QCOMPARE(station.view.centered, 1);
    QCOMPARE(station.sound.log.first(), QStringLiteral("configure"));
    QVERIFY(station.messages.texts.isEmpty());
    QVERIFY(!station.view.timer);
    QCOMPARE(station.view.webServerLoads, 0);
    QVERIFY(state.dialUpLink.linkUp()); // LANStatus defaults to True
  }

  void quickCamWithAutoStartTicksEvery200ms() {
    // The stored number 1 selects the second driver, which gives the kind 1000. AutoStart then
    // makes the difference to the test above: the cycle is not paused and the view's timer runs.
    StartedStation station("virtual:rgb24-160x120,virtual:quickcam6",
                           {{"Settings/VideoDeviceNumber", "1"}, {"Settings/AutoStart", "True"}});
    QCOMPARE(station.ctx->state.CameraKind, 1000);
    QVERIFY(station.view.timer);
    QCOMPARE(station.view.interval, 200);
    QVERIFY(!station.ctx->state.cycle.paused());
    QCOMPARE(station.ctx->state.shown.statusText.english(), QStringLiteral(" Initializing..."));
  }

  // The name has to begin with "QuickCam" or "Color QuickCam" in exactly this spelling. "Logitech
  // QuickCam" contains the word but does not start with it, and "quickcam VC" differs in case, so
  // both give 0.
  void deviceNameGivesTheCameraKind_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("QuickCam and more") << QByteArray("QuickCam VC Parallel") << 1000;
    QTest::newRow("QuickCam alone") << QByteArray("QuickCam") << 1000;
    QTest::newRow("Color QuickCam") << QByteArray("Color QuickCam 2") << 1001;
    QTest::newRow("lower case") << QByteArray("quickcam VC") << 0;
    QTest::newRow("colour in lower case") << QByteArray("color quickcam") << 0;
    QTest::newRow("QuickCam not at the start") << QByteArray("Logitech QuickCam") << 0;
  }
  void deviceNameGivesTheCameraKind() {
    QFETCH(QByteArray, name);
    g_deviceName = name;
    StartupCalls calls = StartupCalls::library();
    calls.DriverGetName = NamedDevice;
    StartedStation station("virtual:rgb24-160x120", {}, calls);
    QVERIFY(station.ctx->state.VideoReady);
    QTEST(station.ctx->state.CameraKind, "kind");
  }

  void deviceFailures_data() {
    QTest::addColumn<QByteArray>("drivers");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("nameFails");
    QTest::addColumn<QString>("message");
    // The number at the start of the setting counts, so "3 cams" asks for device 3, while the list
    // holds just device 0. The message names the number asked for.
    QTest::newRow("no such device") << QByteArray("virtual:rgb24-160x120") << "3 cams" << false
                                    << "Video device #3 could not be initialized!";
    QTest::newRow("no driver at all")
        << QByteArray("") << "0" << false << "Video device #0 could not be initialized!";
    QTest::newRow("no device name") << QByteArray("virtual:rgb24-160x120") << "0" << true
                                    << "Video device #0 did not return a valid Device Name";
  }
  void deviceFailures() {
    QFETCH(QByteArray, drivers);
    QFETCH(QString, device);
    QFETCH(bool, nameFails);
    QFETCH(QString, message);
    StartupCalls calls = StartupCalls::library();
    // The driver itself is good in this row; the failure comes from the replaced naming call
    // alone, and so the message is a different one.
    if (nameFails) {
      calls.DriverGetName = NoName;
    }
    StartedStation station(drivers.constData(),
                           {{"Settings/VideoDeviceNumber", device},
                            {"Settings/AutoStart", "True"},
                            {"Settings/WebServer", "True"}},
                           calls);
    // A camera that fails does not end the start: the station runs on without video and still
    // loads its web server, once.
    QVERIFY(station.started);
    QCOMPARE(station.messages.texts, QStringList{message});
    QCOMPARE(station.messages.titles, QStringList{"Palomir/Vantelo"});
    QVERIFY(!station.ctx->state.VideoReady);
    QVERIFY(!station.view.videoEnabled);
    QVERIFY(!station.view.timer); // AutoStart starts nothing
    QCOMPARE(station.view.webServerLoads, 1);
    if (drivers.isEmpty()) {
      QVERIFY(station.ctx->state.VideoDrivers.empty());
      QVERIFY(station.ctx->state.VideoDrivers.empty());
    }
  }

  void aDeviceThatCannotBeSetUpForCaptureIsNotReady() {
    StartupCalls calls = StartupCalls::library();
    calls.DriverGetName = NamedThenGone;
    // The device can be connected and named and goes away afterwards. AutoStart is on to show that
    // the timer stays off without a ready camera.
    StartedStation station("virtual:rgb24-160x120", {{"Settings/AutoStart", "True"}}, calls);
    QCOMPARE(station.messages.texts, QStringList{"Video device #0 could not be initialized!"});
    QVERIFY(!station.ctx->state.VideoReady);
    QVERIFY(!station.view.videoEnabled);
    QVERIFY(!station.view.timer);
    QVERIFY2(station.ctx->state.shown.problems.summary().english().startsWith(
                 QStringLiteral("Camera: capture device 0 cannot be set up for capture")),
             qPrintable(station.ctx->state.shown.problems.summary().english()));
  }

  void aNodeThatDoesNotWorkIsNotReplacedByTheCameraAfterIt() {
    // The node that fails keeps its place as device 0, and the working camera stays device 1. With
    // no device number stored the station asks for 0 and has to report it, rather than quietly
    // take pictures with another camera.
    StartedStation station("/dev/null,virtual:rgb24-160x120", {{"Settings/AutoStart", "True"}});
    QCOMPARE(station.messages.texts, QStringList{"Video device #0 could not be initialized!"});
    QVERIFY(!station.ctx->state.VideoReady);
    QVERIFY(!station.view.timer);
    QVERIFY2(station.ctx->state.shown.problems.summary().english().startsWith(QStringLiteral(
                 "Camera: capture device 0 does not answer (/dev/null, not working: not a video "
                 "device)")),
             qPrintable(station.ctx->state.shown.problems.summary().english()));
  }

  void noImageMemoryEndsTheStation() {
    StartupCalls calls = StartupCalls::library();
    calls.InitImageBuf = NoMemory;
    StartedStation station("virtual:rgb24-160x120", {}, calls);
    // Missing image memory is the one failure in these tests that makes StartStation return false;
    // with a failed camera it returns true.
    QVERIFY(!station.started);
    QCOMPARE(station.messages.texts, QStringList{"Unable to allocate image memory buffer!"});
    QVERIFY(!station.ctx->state.VideoReady);
  }

  void shutdownSavesTheSettings() {
    StartedStation station("virtual:rgb24-160x120", {{"Settings/CaptureRate", "12"}});
    // The start has already logged its own sound calls, so the log is emptied to leave just what
    // the shutdown does.
    station.sound.log.clear();
    QVERIFY(ShutdownStation(*station.ctx, station.store));
    QCOMPARE(station.sound.log, QStringList{"Close"});
    QCOMPARE(station.store.values.value("Settings/CaptureRate"), QStringLiteral("12"));
    // This key was not stored before the start, so its default of 1 shows that the shutdown writes
    // settings it did not find in the store as well as those it loaded.
    QCOMPARE(station.store.values.value("Camera Settings/CommPort"), QStringLiteral("1"));
    // The settings are written in one change of the store, not one for each value.
    QCOMPARE(station.store.changes, 1);
    QCOMPARE(station.view.trayUnloads, 1);
  }

  void refusedShutdownSaveIsSaidOnce() {
    StartedStation station("virtual:rgb24-160x120", {});
    station.store.refuse = QStringLiteral("Vantelo.ini is read-only");
    station.view.captions.clear();
    // Starts as true, so that the false checked below can come only from ShutdownStation.
    bool saved = true;
    const QByteArray said =
        StandardErrorOf([&] { saved = ShutdownStation(*station.ctx, station.store); });
    QVERIFY(!saved);
    QCOMPARE(station.view.captions, QStringList{" Settings not saved: Vantelo.ini is read-only"});
    QCOMPARE(said, QByteArray("vantelo: settings not saved: Vantelo.ini is read-only\n"));
    // The refused save does not cut the shutdown short; the tray icon is still taken away.
    QCOMPARE(station.view.trayUnloads, 1);
  }

  // The start-up derives the link and the dial-up entry from the loaded settings.
  void loadDerivesLinkAndDialUpEntry() {
    QTemporaryDir programDirectory;
    Settings settings;
    RecordingFtp ftp;
    FakeDialUp phonebook;
    phonebook.Entries = {QStringLiteral("Office"), QStringLiteral(" Home ")};
    StationRecorders station;
    station.buildContext(settings, ftp, phonebook, programDirectory.path());
    settings = Settings(); // the start values the load meets at start-up
    StationState& state = station.ctx->state;
    // The link is set up first, so that finding it down afterwards proves the load changed it. An
    // empty LANStatus counts as false here, whereas in goodDevice, where the key is missing, the
    // link is up.
    state.dialUpLink.setLinkUp(true);
    MemoryStore store;
    store.values = {{"RAS Options/LANStatus", ""},
                    {"RAS Options/RASDialUpNumber", "1"},
                    {"Settings/TargetDirectoryOfImage", " /srv/cam/x.jpg "}};
    LoadStationSettings(*station.ctx, store);
    QCOMPARE(state.dialUpLink.linkUp(), false);
    // Number 1 counts from 0 and so picks the second entry, " Home ", whose blanks are trimmed.
    QCOMPARE(state.dialUpLink.entryName(), QStringLiteral("Home"));
  }

  // The phonebook has two entries, so 0 and 1 are the numbers that give a name. 0.5 rounds to the
  // even 0 and gives "Office". A text without a number gives no name, although NumberAtStart would
  // turn the same "abc" into 0; otherwise a meaningless setting would dial the first entry.
  void dialUpEntryNameComesFromThePhonebook_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    auto row = [](const char* label, const char* number, const char* name) {
      QTest::newRow(label) << QString::fromLatin1(number) << QString::fromLatin1(name);
    };
    row("first, trimmed", "0", "Office");
    row("second", "1", "Home");
    row("rounded half to even", "0.5", "Office");
    row("out of range", "2", "");
    row("negative", "-1", "");
    row("not a number", "abc", "");
  }
  void dialUpEntryNameComesFromThePhonebook() {
    QFETCH(QString, number);
    FakeDialUp phonebook;
    phonebook.Entries = {QStringLiteral("  Office "), QStringLiteral("Home")};
    QTEST(DialUpEntryName(number, phonebook), "name");
  }

  // The number is read from the start, after blanks, and the words behind it are ignored; a text
  // without one counts as 0. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5
  // gives 0, while 4.6 is no half and gives 5.
  void numberAtStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("digits") << "3" << 3;
    QTest::newRow("blanks and words") << " 2 cams" << 2;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("fraction rounds") << "4.6" << 5;
    QTest::newRow("half to even, down") << "2.5" << 2;
    QTest::newRow("half to even, up") << "3.5 cams" << 4;
    QTest::newRow("negative half") << "-0.5" << 0;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
  }
  void numberAtStart() {
    QFETCH(QString, text);
    QTEST(NumberAtStart(text), "number");
  }

  // Every release of this platform dials, also one whose kernel is older than 4 or whose
  // release gives no numbers; only another platform family does not.
  void dialUpSupportedOnEveryKernel_data() {
    QTest::addColumn<int32_t>("packedVersion");
    QTest::addColumn<bool>("supported");
    // Builds a packed version with the top bit set, the major number in the lowest byte and the
    // minor number in the byte above it: linux(3, 10) is 0x80000A03. The cast turns it into a
    // negative int32_t.
    const auto linux = [](uint32_t major, uint32_t minor) {
      return static_cast<int32_t>(0x80000000U | major | (minor << 8));
    };
    QTest::newRow("kernel 3.10") << linux(3, 10) << true;
    QTest::newRow("kernel 2.6") << linux(2, 6) << true;
    QTest::newRow("no numbers") << linux(0, 0) << true;
    QTest::newRow("kernel 6.1") << linux(6, 1) << true;
    // The top bit is clear, and that alone tells the other family from the rows above; linux(0, 0)
    // has the bit and no numbers, and is supported.
    QTest::newRow("another family") << int32_t{0x0004} << false;
  }
  void dialUpSupportedOnEveryKernel() {
    QFETCH(int32_t, packedVersion);
    QTEST(DialUpSupportedOn(packedVersion), "supported");
  }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "test_startup.moc"
