// The options dialog's procedures without widgets, on the real library's virtual cameras:
// opening while the cycle is off or on, the controls' reactions, Cancel, Apply and OK.
#include "station/apply_options.h"
#include "station/capture_cycle.h"
#include "station/options_dialog.h"
#include "station/startup.h"

#include "korrin32.h"
#include "options_station.h"

#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Two devices, so that picking one by its index can be told from taking the default: index 0 is
// the rgb24 camera, index 1 the QuickCam, which reports 4 bits per pixel once connected.
constexpr const char* kTwoCameras = "virtual:rgb24-160x120,virtual:quickcam4";

} // namespace

// Every test builds its own OptionsStation, so no setting or link state passes from one test to
// the next. A test opens the form, changes it through the control procedures or by writing its
// fields, and then ends with Cancel, Apply or OK. The tests pin down when a change takes effect:
// scale, cycle and web server write the setting at once, most boxes wait for Apply, and the
// cameras wait for OK.
class OptionsDialogTest : public QObject {
  Q_OBJECT

private slots:
  void openingStopsTheCycleAndClosingResumesIt_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<bool>("trayResume"); ///< the tray resumes the cycle while the dialog is open
    QTest::newRow("off, manual") << false << false << false;
    QTest::newRow("off, auto-start") << false << true << false;
    QTest::newRow("on, manual") << true << false << false;
    QTest::newRow("on, auto-start") << true << true << false;
    QTest::newRow("off, resumed from the tray") << false << false << true;
    QTest::newRow("on, resumed from the tray") << true << false << true;
  }
  void openingStopsTheCycleAndClosingResumesIt() {
    QFETCH(bool, running);
    QFETCH(bool, autoStart);
    QFETCH(bool, trayResume);
    OptionsStation station("virtual:rgb24-160x120");
    if (running) {
      // A fresh station has its cycle off, so a single toggle sets it running before the dialog
      // opens.
      ToggleCapture(*station.ctx);
    }
    // AutoStart alone is enough to have closing start the cycle, even if it was off when the
    // dialog opened.
    station.settings.AutoStart = autoStart;
    station.open();
    // Opening stops the cycle, the video and the timer in every row, and both save buttons start
    // disabled because nothing has changed yet.
    QVERIFY(station.state().cycle.paused());
    QVERIFY(!station.view.videoEnabled);
    QVERIFY(!station.view.timer);
    QVERIFY(!station.form.okEnabled && !station.form.applyEnabled);
    if (trayResume) {
      // Opening has paused the cycle, so this toggle starts it. Closing must then leave it
      // running: in the last row the cycle goes from on to paused to on and stays there, where a
      // second toggle on closing would stop it.
      ToggleCapture(*station.ctx);
    }

    CloseOptionsForm(*station.ctx, station.form);
    QVERIFY(station.view.videoEnabled);
    // One true flag is enough. Only "off, manual" gives false, and so expects a paused cycle and
    // the VideoOn face; the other five rows expect a running cycle and CamButDn.
    const bool resumed = running || autoStart || trayResume;
    QCOMPARE(station.state().cycle.paused(), !resumed);
    QCOMPARE(station.view.videoFace, resumed ? VideoFace::CamButDn : VideoFace::VideoOn);
  }

  void openingFillsTheControlsFromTheStation() {
    OptionsStation station(kTwoCameras, {{"Settings/WebServerPort", "8080"},
                                         {"Settings/VideoDeviceNumber", "1"},
                                         {"Camera Settings/CommPort", "3"},
                                         {"Camera Settings/Camera2", "1"},
                                         {"Camera Settings/Camera5", "1"}});
    station.settings.WebServerPort = 81; // the running value is not what the box shows
    // The blanks on both sides must be gone in the box, while the setting itself is given with
    // them.
    station.settings.ImageFilePath = QStringLiteral("  /srv/cam/tarnix.jpg ");
    // Camera 2 is current beforehand, so finding 5 afterwards shows that opening itself moves the
    // switch box, here to the higher of the two ticked cameras.
    station.state().switchBox.setCurrentCamera(2);
    station.open();
    const OptionsForm& form = station.form;
    QCOMPARE(form.webServerPort, QStringLiteral("8080"));
    QCOMPARE(form.imageFile, QStringLiteral("/srv/cam/tarnix.jpg"));
    QCOMPARE(form.videoDevices.size(), 2);
    // Only the start and the closing bracket of the item are compared, so the text between the
    // brackets may change without breaking the test.
    QVERIFY(form.videoDevices[1].startsWith(QStringLiteral("QuickCam Virtual 4-bit grey (")));
    QVERIFY(form.videoDevices[1].endsWith(QLatin1Char(')')));
    QCOMPARE(form.videoDeviceSelected, 1);
    QCOMPARE(form.commPort, QStringLiteral("3"));
    // The spinner runs against the port number: its maximum means port 1, and each step down in
    // value is one port up. It therefore does not match the 3 in the box.
    QCOMPARE(form.commPortSpinner, kCommPortSpinner.maximum);
    // The array counts from 0 and the keys from 1, so Camera2 and Camera5 land at indexes 1 and 4.
    // The three elements left out of the initializer are false.
    QCOMPARE(form.cameras, (std::array<bool, 8>{false, true, false, false, true}));
    QCOMPARE(station.state().switchBox.currentCamera(), int16_t{5});
    QCOMPARE(form.captureRateText, QStringLiteral("30"));
    QVERIFY(!form.rateInMinutes);
    // The virtual cameras offer no dialogs until the program registers its provider.
    QVERIFY(!form.sourceEnabled && !form.formatEnabled && !form.displayEnabled);

    // The spinner starts at port 1 whatever the box shows: one step up gives port 2.
    CommPortMoved(*station.ctx, station.form, kCommPortSpinner.maximum - 1);
    QCOMPARE(station.settings.CommPort, QStringLiteral("2"));
    QCOMPARE(station.form.commPort, QStringLiteral("2"));
  }

  // With two cameras only 0 and 1 name an item. A number past the end, or text that is no number,
  // selects nothing (-1) instead of falling back to the first device.
  void storedDeviceSelectsItsItem_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("first") << "0" << 0;
    QTest::newRow("second") << "1" << 1;
    QTest::newRow("beyond the list") << "7" << -1;
    QTest::newRow("not a number") << "cam" << -1;
  }
  void storedDeviceSelectsItsItem() {
    QFETCH(QString, stored);
    OptionsStation station(kTwoCameras);
    station.settings.VideoDeviceNumber = stored;
    station.open();
    // QTEST compares with the "selected" column of the current row, so that column needs no
    // QFETCH.
    QTEST(station.form.videoDeviceSelected, "selected");
  }

  void dialUpEntriesAndTheNtFamily() {
    // The stored entry number counts from 0: "1" picks the second entry, Office. Its blanks are
    // trimmed both in the list and in the name handed to the link.
    OptionsStation station("virtual:rgb24-160x120", {{"RAS Options/RASDialUpNumber", "1"}},
                           {QStringLiteral(" Home "), QStringLiteral(" Office ")});
    station.open();
    QCOMPARE(station.form.dialUpEntries, (QStringList{"Home", "Office"}));
    QCOMPARE(station.form.dialUpSelected, 1);
    QCOMPARE(station.state().dialUpLink.entryName(), QStringLiteral("Office"));
    QVERIFY(station.form.networkBoxesEnabled);

    // The same station is opened again, so the two entries of the first opening must be cleared
    // from the list. LANStatus is off and the list is empty, which is reported as an error when
    // dial-up is supported, but here no message may appear and the LAN box stays usable.
    station.state().dialUpLink.setSupported(false);
    station.settings.LANStatus = false;
    station.open();
    QVERIFY(station.form.lanEnabled);
    QVERIFY(!station.form.networkBoxesEnabled);
    QVERIFY(station.form.dialUpEntries.isEmpty());
    QVERIFY(station.messages.texts.isEmpty());
  }

  void noEntriesWithoutTheLanIsReported() {
    // Without the third argument the station has no dial-up entries. The message needs the LAN
    // switched off as well, since only then does the station depend on an entry.
    OptionsStation station("virtual:rgb24-160x120", {{"RAS Options/LANStatus", "False"}});
    station.open();
    QCOMPARE(station.messages.texts, QStringList{"No Dial-Up Entries available!"});
    QVERIFY(station.form.dialUpEntries.isEmpty());
  }

  void cancelPutsBackWhatTheControlsWroteAtOnce() {
    OptionsStation station("virtual:rgb24-160x120");
    // The value is read before opening, so the test does not depend on what the default cycle is.
    const int cycle = station.settings.Cycle;
    station.open();
    ScaleClicked(*station.ctx, station.form, true);
    CapRateMoved(station.form, 45);
    CycleMoved(*station.ctx, station.form, 12);
    WebServerClicked(*station.ctx, station.form, !station.settings.WebServer);
    // WebServerClicked has already written the setting, so this is the flipped value. If it was
    // false before, webServer is true here and Cancel must bring back false, hence the negated
    // comparison below.
    const bool webServer = station.settings.WebServer;
    // Writing the field runs no control procedure, so EnableSave is called by hand after it.
    station.form.cameras[0] = true;
    EnableSave(station.form);
    // Cancel puts the settings back first, and closing then resumes the cycle according to them.
    CancelOptions(*station.ctx, station.form);
    CloseOptionsForm(*station.ctx, station.form);
    QCOMPARE(station.settings.Scale, int16_t{1});
    QCOMPARE(station.settings.Cycle, cycle);
    QCOMPARE(station.settings.WebServer, !webServer);
    QCOMPARE(station.settings.CaptureRate, int16_t{30});
    QCOMPARE(station.settings.Camera[0], int16_t{0});
    // Cancel undoes the changes in memory only: neither the clicks nor the undoing may write to
    // the store.
    QCOMPARE(station.store.changes, 0);
  }

  // The boxes exclude each other, so unticking one ticks the other. The expected dialUp is true
  // just where lanBox and checked differ: LAN unticked (true, false) gives dial-up, and dial-up
  // unticked (false, false) gives the LAN.
  void eitherNetworkBoxHangsUpAndLeavesOneChecked_data() {
    QTest::addColumn<bool>("lanBox");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("dialUp");
    QTest::newRow("LAN ticked") << true << true << false;
    QTest::newRow("LAN unticked") << true << false << true;
    QTest::newRow("dial-up ticked") << false << true << true;
    QTest::newRow("dial-up unticked") << false << false << false;
  }
  void eitherNetworkBoxHangsUpAndLeavesOneChecked() {
    QFETCH(bool, lanBox);
    QFETCH(bool, checked);
    QFETCH(bool, dialUp);
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    // The link is given both a pending dial request and a live connection, so that the click has
    // both to clear.
    station.state().dialUpLink.dialIssued();
    station.dialup.Connected = true;
    (lanBox ? LanStatusClicked : RasStatusClicked)(*station.ctx, station.form, checked);
    QCOMPARE(station.form.dialUpEnabled, dialUp);
    QCOMPARE(station.form.lanEnabled, !dialUp);
    QCOMPARE(station.form.logonEnabled, dialUp);
    QCOMPARE(station.settings.RASStatus, dialUp);
    QVERIFY(!station.state().dialUpLink.linkUp());
    QVERIFY(!station.state().dialUpLink.dialRequested());
    QCOMPARE(station.state().cycle.holdTicks(), int16_t{10});
    // The click changes two boxes but must hang up once; setting the other box may not count as a
    // second click.
    QCOMPARE(station.dialup.HangUps, 1);
  }

  void browsingSetsTheBoxOnlyWhenAChoiceIsMade() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    const QString before = station.settings.Directory;
    // An empty optional is a browse dialog closed without a choice. It must change neither the box
    // nor the setting, nor enable the save buttons.
    DirectoryBrowsed(*station.ctx, station.form, std::nullopt);
    OutFileBrowsed(station.form, std::nullopt);
    QCOMPARE(station.settings.Directory, before);
    QVERIFY(!station.form.okEnabled);

    DirectoryBrowsed(*station.ctx, station.form, QStringLiteral("/srv/cams"));
    // A chosen directory goes into the setting at once and gets a closing slash. The output file
    // below stays in the form only and is taken as chosen.
    QCOMPARE(station.settings.Directory, QStringLiteral("/srv/cams/"));
    OutFileBrowsed(station.form, QStringLiteral("/srv/cams/yard.jpg"));
    QCOMPARE(station.form.imageFile, QStringLiteral("/srv/cams/yard.jpg"));
    QVERIFY(station.form.okEnabled);
  }

  void aRefusedApplySaveIsSaidOnce() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    // The refusal is set after opening and the captions are cleared, so the count below covers
    // what Apply itself says.
    station.store.refuse = QStringLiteral("Vantelo.ini is read-only");
    station.view.captions.clear();
    // Apply still returns true: a store that refuses the save is no input error like a bad port,
    // and the settings stay in force.
    QVERIFY(station.apply());
    // Apply saves twice, the port first and then all keys, so both saves can be refused; the
    // caption must still appear a single time.
    QCOMPARE(station.view.captions.count(" Settings not saved: Vantelo.ini is read-only"), 1);
    QCOMPARE(station.store.changes, 0);
  }

  void applyWithoutAChangeSavesAndReconnects() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    // The rate is 5 after opening and 1 after Apply has reconnected the camera, so the second
    // value shows that the reconnect ran.
    QCOMPARE(station.state().PreviewRate, 5);
    QVERIFY(station.apply());
    // The busy state is set and cleared exactly once, and its last value must be false or the
    // window would stay busy.
    QCOMPARE(station.window.busy, (QList<bool>{true, false}));
    QVERIFY(station.state().VideoReady);
    QCOMPARE(station.state().PreviewRate, 1);
    QCOMPARE(station.store.changes, 2); // the port at once, then every key in one save
    QCOMPARE(station.store.values.value("Settings/WebServerPort"), QStringLiteral("80"));
    QVERIFY(station.messages.texts.isEmpty());
    // The web server is off here, and Apply carries that out again even though its box was not
    // touched.
    QCOMPARE(station.view.webServerUnloads, 1);
  }

  void applyTakesOverTheControlsOnce() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    // A countdown other than 0 makes the reset visible: a new capture rate must not wait out the
    // rest of the old interval.
    station.state().cycle.setCountdown(7);
    CapRateMoved(station.form, 45);
    CapQualityMoved(station.form, 80);
    // Text boxes have no procedure to call here; their fields are written directly and Apply reads
    // them, trimming the blanks. The port is trimmed too, so " 8080 " passes the range check.
    station.form.ftpHost = QStringLiteral("  ftp.example.org ");
    station.form.logonName = QStringLiteral(" dial ");
    station.form.webServerPort = QStringLiteral(" 8080 ");
    station.form.autoStart = true;
    station.form.soundOn = false;
    QVERIFY(station.apply());
    QCOMPARE(station.settings.CaptureRate, int16_t{45});
    QCOMPARE(station.state().cycle.countdown(), int16_t{0});
    QCOMPARE(station.settings.CaptureQuality, 80);
    QCOMPARE(station.settings.FTPRemoteHost, QStringLiteral("ftp.example.org"));
    QCOMPARE(station.settings.RASUserID, QStringLiteral("dial"));
    // The name must reach the dialler as well as the setting, or the next dial would use the old
    // one.
    QCOMPARE(station.dialup.UserName, QStringLiteral("dial"));
    QCOMPARE(station.settings.WebServerPort, int16_t{8080});
    QVERIFY(station.settings.AutoStart);
    QCOMPARE(station.settings.SoundSetting, int16_t{0});

    // Apply turned itself off; a further change turns it on again, and OK applies it.
    QVERIFY(!station.form.applyEnabled && station.form.okEnabled);
    // A slider moved after Apply must enable the buttons again, and OK must take over the new
    // value as Apply did.
    CapRateMoved(station.form, 50);
    QVERIFY(station.form.applyEnabled);
    QVERIFY(station.ok());
    QCOMPARE(station.settings.CaptureRate, int16_t{50});
  }

  void outFileIsTakenOverWithoutItsBlanks() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    station.form.imageFile = QStringLiteral(" /srv/other.jpg ");
    QVERIFY(station.apply());
    QCOMPARE(station.settings.ImageFilePath, QStringLiteral("/srv/other.jpg"));
  }

  void applySwitchesTheDeviceAndItsKind() {
    OptionsStation station(kTwoCameras);
    station.open();
    VideoDeviceChosen(*station.ctx, station.form, 1);
    QCOMPARE(station.state().CameraKind, kCameraKindOrdinary); // not before Apply
    QVERIFY(station.apply());
    QCOMPARE(station.state().VideoDevice, 1);
    QCOMPARE(station.state().CameraKind, kCameraKindQuickCam);
    // The format is asked of the capture window and not of the station's state, so 4 bits prove
    // that the driver really was switched.
    int32_t width = 0, height = 0, bits = 0, compression = 0;
    GetVidDevHW(station.state().CaptureWindowHandle, &width, &height, &bits, &compression);
    QCOMPARE(bits, 4);

    // The way back is checked too, since the QuickCam kind must not stick once an ordinary camera
    // is connected.
    VideoDeviceChosen(*station.ctx, station.form, 0);
    QVERIFY(station.apply());
    QCOMPARE(station.state().CameraKind, kCameraKindOrdinary);
  }

  void withoutADriverApplyReportsAnUnnamedDevice() {
    // An empty driver list leaves no device to connect to.
    OptionsStation station("");
    station.open();
    // Messages from opening are dropped, so that the list below holds what Apply reports.
    station.messages.texts.clear();
    QVERIFY(station.apply());
    QVERIFY(!station.state().VideoReady);
    // The message is the device name followed by fixed text; with no device the name is empty and
    // the text begins with its blank.
    QCOMPARE(station.messages.texts, QStringList{" is not available!"});
  }

  // The port is kept in an int16_t, so 1 to 32767 is the valid range and 32768 is the first value
  // above it. A fraction is refused, not rounded.
  void aPortOutsideTheRangeIsRefusedAndNothingApplied_data() {
    QTest::addColumn<QString>("port");
    QTest::newRow("zero") << "0";
    QTest::newRow("above 32767") << "32768";
    QTest::newRow("negative") << "-80";
    QTest::newRow("fraction") << "80.5";
    QTest::newRow("words") << "http";
    QTest::newRow("empty") << "";
  }
  void aPortOutsideTheRangeIsRefusedAndNothingApplied() {
    QFETCH(QString, port);
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    CapRateMoved(station.form, 45);
    // With FTP unticked and the link connected, an accepted OK would log off. The link still being
    // connected afterwards shows that the port is checked before anything is carried out.
    station.form.ftpEnabled = false;
    station.state().ftpUpload.setLink(FtpLink::Connected);
    station.form.webServerPort = port;
    QVERIFY(!station.apply());
    QVERIFY(!station.ok());
    // value(0) gives an empty string if no message came, so the comparison fails without reading
    // past the list.
    QCOMPARE(station.messages.texts.value(0), InvalidPortMessage());
    QVERIFY(InvalidPortMessage().contains(QStringLiteral("1 to 32767")));
    QCOMPARE(station.settings.CaptureRate, int16_t{30});
    QCOMPARE(station.settings.WebServerPort, int16_t{80});
    QVERIFY(station.state().ftpUpload.link() == FtpLink::Connected);
    QCOMPARE(station.store.changes, 0);
    // Apply stays enabled, so the port can be corrected and applied without touching another
    // control.
    QVERIFY(station.form.applyEnabled);
  }

  void storedValuesBeyondTheSlidersAreKeptUntilMoved() {
    OptionsStation station("virtual:rgb24-160x120", {{"Settings/CaptureRate", "32000"},
                                                     {"Settings/CaptureQuality", "150"},
                                                     {"Camera Settings/Cycle", "0"}});
    station.open();
    // The sliders show the nearest position they have: 32000 becomes 120, 150 becomes 100 and 0
    // becomes 1. The rate's text keeps the stored number.
    QCOMPARE(station.form.captureRate, 120);
    QCOMPARE(station.form.captureRateText, QStringLiteral("32000"));
    QCOMPARE(station.form.quality, 100);
    QCOMPARE(station.form.cycle, 1);
    // No slider was moved, so Apply must not write the clamped positions over the stored values.
    QVERIFY(station.apply());
    QCOMPARE(station.settings.CaptureRate, int16_t{32000});
    QCOMPARE(station.settings.CaptureQuality, 150);
    QCOMPARE(station.settings.Cycle, 0);

    // Moving is tracked for each slider by itself: quality becomes 99, while the rate stays 32000
    // although its slider stands at 120.
    CapQualityMoved(station.form, 99);
    QVERIFY(station.apply());
    QCOMPARE(station.settings.CaptureQuality, 99);
    QCOMPARE(station.settings.CaptureRate, int16_t{32000});
  }

  void ftpUntickedApplyKeepsTheLogonOkEndsIt() {
    OptionsStation station("virtual:rgb24-160x120", {{"FTP Options/FTPStatus", "True"}});
    station.state().ftpUpload.setLink(FtpLink::Connected);
    station.open();
    FtpStatusClicked(*station.ctx, station.form, false);
    // Apply changes the setting but leaves the open logon alone, so no FTP action may be issued
    // yet.
    QVERIFY(station.apply());
    QVERIFY(!station.settings.FTPStatus);
    QVERIFY(station.state().ftpUpload.link() == FtpLink::Connected);
    QVERIFY(station.ftp.actions.empty());

    QVERIFY(station.ok());
    QVERIFY(station.state().ftpUpload.link() == FtpLink::LoggedOff);
    // One logoff in all: it comes from OK, which acts on the setting that Apply has already turned
    // off.
    QCOMPARE(station.ftp.actions, std::vector<FtpAction>{FtpAction::Logoff});
  }

  void camerasAreTakenOverOnlyByOk() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    station.form.cameras[2] = true;
    QVERIFY(station.apply());
    // Apply leaves the ticked camera in the form, and OK must still find it there. Index 2 is the
    // third camera, stored under Camera3.
    QCOMPARE(station.settings.Camera[2], int16_t{0});
    QVERIFY(station.ok());
    QCOMPARE(station.settings.Camera[2], int16_t{1});
    QCOMPARE(station.store.values.value("Camera Settings/Camera3"), QStringLiteral("1"));
  }

  void switchingToTheLanTakesTheLinkUpOnlyWithOk() {
    OptionsStation station("virtual:rgb24-160x120",
                           {{"RAS Options/RASStatus", "True"}, {"RAS Options/LANStatus", "False"}},
                           {QStringLiteral("Home")});
    station.open();
    LanStatusClicked(*station.ctx, station.form, true);
    // Apply stores the switch to the LAN, but neither it nor closing marks the link as up.
    QVERIFY(station.apply());
    CloseOptionsForm(*station.ctx, station.form);
    QVERIFY(!station.state().dialUpLink.linkUp());
    QVERIFY(station.settings.LANStatus);

    // No box is clicked this time: OK takes the link up from the stored LAN setting alone.
    station.open();
    QVERIFY(station.ok());
    QVERIFY(station.state().dialUpLink.linkUp());
    QVERIFY(!station.settings.RASStatus);
  }

  void applySwitchesTheWebServer() {
    OptionsStation station("virtual:rgb24-160x120");
    station.open();
    WebServerClicked(*station.ctx, station.form, true);
    QVERIFY(station.apply());
    QCOMPARE(station.view.webServerLoads, 1);
    // The counts run over the whole test, so each Apply must do just one of the two: the first
    // loads without unloading, the second unloads without loading again.
    WebServerClicked(*station.ctx, station.form, false);
    QVERIFY(station.apply());
    QCOMPARE(station.view.webServerUnloads, 1);
  }
};

// The form is plain data and no widget is created, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(OptionsDialogTest)
#include "test_options_dialog.moc"
