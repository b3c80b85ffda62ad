// The options window and the drivers' dialogs offscreen, through object names and clicks, over
// a station on the real library's virtual cameras and recorders.
#include "options/driver_dialogs.h"
#include "options/options_dialog.h"

#include "options_station.h"
#include "station/capture_cycle.h"
#include "station/picture_options.h"
#include "station/web_options.h"
#include "windows/tests/accessibility_faults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// The station with the provider of the drivers' dialogs in place before it connects, and the
/// options window open over it.
struct OpenWindow {
  // The members are built in declaration order: the provider first, then the station, then the
  // capture if one is wanted, and the dialog last over the result. A set of choosers without an
  // `imageFile` is replaced as a whole by `noChoice()`, so a test that wants just one other
  // chooser must start from `noChoice()` and change that one.
  explicit OpenWindow(QMap<QString, QString> stored = {}, FileChoosers choosers = {},
                      bool capturing = false, const char* camera = "virtual:rgb24-160x120")
      : provider(std::make_unique<DriverDialogProvider>()), station(camera, std::move(stored)),
        capturingBefore(capturing && startCapture(station)),
        dialog(*station.ctx, station.store, choosers.imageFile ? std::move(choosers) : noChoice()) {
    dialog.show();
  }

  // Static and given the station, because it runs inside the initialiser list, before the dialog
  // exists. Returns whether the cycle really left its paused state, so a test can tell a capture
  // that never started from one that the dialog has stopped.
  static bool startCapture(OptionsStation& station) {
    ToggleCapture(*station.ctx);
    return !station.ctx->state.cycle.paused();
  }

  static FileChoosers noChoice() {
    // An empty optional is what a chooser returns when the user closes the file dialog without
    // picking anything.
    const auto none = [](QWidget&, const QString&) { return std::optional<QString>(); };
    return {none, none, none, none, none, none};
  }
  // Searches the whole dialog, pages not in front included, for a control with this object name
  // and type. A missing control ends the whole run through `qFatal`, so callers can use the
  // reference without a check.
  template <typename Control> Control& find(const char* name) const {
    auto* control = dialog.findChild<Control*>(QLatin1String(name));
    if (control == nullptr) {
      qFatal("no control %s", name);
    }
    return *control;
  }
  /// Clicks a button as a user does: on its tab, brought to the front first.
  void click(const char* name) const {
    // Push buttons, check boxes and radio buttons all derive from `QAbstractButton`, so one lookup
    // serves the three kinds.
    QAbstractButton& button = find<QAbstractButton>(name);
    for (int i = 0; i < dialog.tabs().count(); ++i) {
      // A button that lies on no page matches nothing here, and the tab in front then stays as it
      // was.
      if (dialog.tabs().widget(i)->isAncestorOf(&button)) {
        dialog.tabs().setCurrentIndex(i);
      }
    }
    // Near the left edge: check boxes take clicks on their box and caption only.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, button.height() / 2));
  }

  // The order of these four members matters. Construction runs downwards, so the provider is there
  // before the station connects and the capture runs before the dialog opens. Destruction runs
  // upwards, so the dialog goes before the station it works on, and the provider goes last.
  std::unique_ptr<DriverDialogProvider> provider;
  OptionsStation station;
  // What `startCapture` returned; false as well when the test asked for no capture.
  bool capturingBefore;
  OptionsDialog dialog;
};

/// Runs `act` on the driver dialog that the next modal loop shows, then closes it.
void OnNextDialog(const std::function<void(QDialog&)>& act, bool acceptIt = true) {
  // Must be called before the click that opens the dialog. The click does not return until the
  // dialog is closed, so the timer is queued first and fires inside the dialog's own event loop.
  // `act` is copied into the timer's lambda because this function has returned by then.
  QTimer::singleShot(0, [act, acceptIt] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    // A failed check inside `act` returns from `act` alone. The dialog is still closed below, so
    // the modal loop ends and the test goes on to its next line with the failure recorded.
    act(*dialog);
    acceptIt ? dialog->accept() : dialog->reject();
  });
}

// Gives the captions in list order, so one comparison checks the number of items, their texts and
// their sequence.
QStringList ItemsOf(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) {
    items << list.itemText(i);
  }
  return items;
}

QStringList ItemsOf(const QListWidget& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) {
    items << list.item(i)->text();
  }
  return items;
}

/// A user with a hash of "b"; the hashes themselves are checked with the station's web settings.
const QString kBob = QStringLiteral("bob:$scrypt$ln=10,r=8,p=1$1FnEJOlWO0DV7fnvy1xpJA$"
                                    "HgyeoapYHKX1Hc6isL0Mv0UgnNNOCCma0zmtQx80a+Q");

} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test with `_data` added
// supplies its rows. Each test opens its own `OpenWindow`, so settings, store and messages start
// afresh. The class stands outside the unnamed namespace and is completed by the moc file included
// at the end.
class FrmOptsTest : public QObject {
  Q_OBJECT

private slots:
  void captionsTabsAndButtons() {
    OpenWindow open;
    QCOMPARE(open.dialog.windowTitle(), QStringLiteral(" Vantelo Options..."));
    // The trailing spaces in some tab captions and the leading space in the window title are part
    // of the texts and are compared exactly.
    const QStringList tabs = {"General ",
                              "File Specification",
                              "Video ",
                              "Network Setup ",
                              "Switch Box Control ",
                              "Picture",
                              "S3",
                              "Motion",
                              "Web"};
    QCOMPARE(open.dialog.tabs().count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
      QCOMPARE(open.dialog.tabs().tabText(i), tabs[i]);
    }
    // `text()` returns a caption with its ampersand, so these rows fix the keyboard mnemonics as
    // well as the words. The camera boxes are named from 0 but captioned from 1, hence
    // `chkCamera7` with the caption 8.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdOK", "&OK"},
        {"cmdCancel", "Cancel"},
        {"cmdApply", "&Apply"},
        {"optScale0", "Seconds"},
        {"optScale1", "Minutes"},
        {"optSound0", "On"},
        {"optLoadmode0", "Load in System Tray"},
        {"optAutoStart1", "Manual Start"},
        {"cmdBrowse", "&Browse..."},
        {"chkFTPStatus", "Transport via FTP"},
        {"chkFTPAtomicUpload", "Publish atomically"},
        {"chkWebServer", "Activate Web Server"},
        {"cmdSource", "&Source..."},
        {"cmdFormat", "&Format..."},
        {"cmdDisplay", "&Display..."},
        {"chkLANStatus", "Use LAN"},
        {"chkRASStatus", "Use Dial-Up Networking"},
        {"chkAVESWT", "Use AVE (4/8) PSWT-RS"},
        {"btnBrowse", "Browse..."},
        {"chkCamera7", "8"},
    };
    for (const auto& [name, caption] : captions) {
      QCOMPARE(open.find<QAbstractButton>(name).text(), QString::fromLatin1(caption));
    }
    QCOMPARE(open.find<QLabel>("lblRemoteHost").text(), QStringLiteral("Remote Host:"));
    QCOMPARE(open.find<QLabel>("lblLogonDomain").text(), QStringLiteral("Domain:"));
    // Nothing has been changed yet, so there is nothing to take over and both buttons start
    // disabled. Tests that press OK or Apply therefore make a change first.
    QVERIFY(!open.find<QPushButton>("cmdOK").isEnabled());
    QVERIFY(!open.find<QPushButton>("cmdApply").isEnabled());
    // With the program's provider the virtual camera offers all three dialogs.
    QVERIFY(open.find<QPushButton>("cmdSource").isEnabled());
    QVERIFY(open.find<QPushButton>("cmdFormat").isEnabled());
    QVERIFY(open.find<QPushButton>("cmdDisplay").isEnabled());
  }

  void everyControlIsNamedOnceAndShowsItsValue() {
    OpenWindow open;
    // Each page is brought to the front before the walk, so its controls are checked while they
    // are shown. The faults are joined into the failure text, which then names all those found on
    // that page at once.
    for (int i = 0; i < open.dialog.tabs().count(); ++i) {
      open.dialog.tabs().setCurrentIndex(i);
      const QStringList faults = AccessibilityFaults(open.dialog);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
    // Moving the slider rewrites the label beside it. The label's accessible name must carry the
    // new number too, because a label's plain text of 45 would not say what is being counted.
    open.find<QSlider>("sldCapRate").setValue(45);
    auto* panel = QAccessible::queryAccessibleInterface(&open.find<QLabel>("pnlCapRate"));
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Capture Interval: 45"));
  }

  void theCommPortSpinnerSaysThePort() {
    OpenWindow open;
    // The spinner is a scroll bar, whose position falls when its top arrow is pressed while the
    // port rises. The accessible value therefore has to be the port in the text box and not the
    // bar's own position.
    auto& spinner = open.find<QScrollBar>("VScrollCommPort");
    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(&spinner);
    QAccessibleValueInterface* value = spin->valueInterface();
    QVERIFY(value != nullptr);
    // The ports read in the four rounds are 1, 2, 3 and 4. The step at the end of the last round
    // finds the port at its top and leaves it at 4, which the check after the loop confirms.
    for (int step = 0; step < 4; ++step) {
      const QString port = open.find<QLineEdit>("txtCommPort").text();
      QCOMPARE(value->currentValue().toString(), port);
      QCOMPARE(spin->text(QAccessible::Value), port);
      // The top arrow raises the port.
      spinner.triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    QCOMPARE(open.find<QLineEdit>("txtCommPort").text(), QStringLiteral("4"));
    // A screen reader sets the port, not the position.
    value->setCurrentValue(2);
    QCOMPARE(open.find<QLineEdit>("txtCommPort").text(), QStringLiteral("2"));
    // The port reaches the settings at once, without Apply; Cancel is what takes such a change
    // back.
    QCOMPARE(open.station.settings.CommPort, QStringLiteral("2"));
  }

  void onlyTheFocusedControlReportsFocus() {
    OpenWindow open;
    // Qt gives the keyboard focus to a widget of the active window, so the dialog is made active
    // before `setFocus` can show any effect.
    QApplication::setActiveWindow(&open.dialog);
    // The cast makes the tab bar a `QWidget*` like the other two, since the elements of a braced
    // list in a loop must all have one type.
    for (QWidget* control : {&open.find<QWidget>("cmdCancel"), &open.find<QWidget>("sldCapRate"),
                             static_cast<QWidget*>(open.dialog.tabs().tabBar())}) {
      control->setFocus();
      // Focus may arrive through the event loop, so this waits for it. Looking for faults too
      // early would test the control that had the focus before.
      QTRY_COMPARE(QApplication::focusWidget(), control);
      const QStringList faults = AccessibilityFaults(open.dialog);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
  }

  void slidersAndTextBoxes() {
    OpenWindow open;
    const std::tuple<const char*, int, int> sliders[] = {
        {"sldCapRate", 1, 120}, {"sldCapQuality", 1, 100}, {"sldCycle", 1, 60}};
    for (const auto& [name, minimum, maximum] : sliders) {
      const QSlider& slider = open.find<QSlider>(name);
      QCOMPARE(slider.minimum(), minimum);
      QCOMPARE(slider.maximum(), maximum);
      QCOMPARE(slider.tickInterval(), 10);
    }
    for (const char* name : {"txtFTPPassword", "txtLogonPwd", "txtS3SecretKey", "txtWebPassword"}) {
      QLineEdit& box = open.find<QLineEdit>(name);
      QCOMPARE(box.echoMode(), QLineEdit::Password);
      // The masking character comes from the style as an integer code, so it is compared with the
      // code of the star. The box itself is passed along because a style may answer differently
      // for each widget.
      QCOMPARE(box.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &box),
               int{'*'});
    }
    QCOMPARE(open.find<QLineEdit>("txtOutFile").maxLength(), 80);
    // The whole path is selected when the window opens, so typing replaces it instead of adding to
    // it.
    QCOMPARE(open.find<QLineEdit>("txtOutFile").selectedText(),
             open.station.settings.ImageFilePath);
  }

  // The Tab key walks each tab's controls from the top left down, as they are laid out.
  void tabOrderFollowsTheLayout_data() {
    // `tab` is the page's index among the tabs, counted from 0. S3 is 6 because Picture stands
    // before it at 5.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("General") << 0 << QStringList{"sldCapRate",    "optScale0",    "optScale1",
                                                 "sldCapQuality", "optSound0",    "optSound1",
                                                 "optLoadmode0",  "optLoadmode1", "optAutoStart0",
                                                 "optAutoStart1"};
    QTest::newRow("File Specification")
        << 1 << QStringList{"txtOutFile",       "cmdBrowse",        "chkFTPStatus",
                            "cboFTPProtocol",   "txtFTPUserID",     "txtFTPPassword",
                            "txtFTPRemoteHost", "txtFTPRemoteFile", "chkFTPAtomicUpload",
                            "chkWebServer",     "txtPort"};
    QTest::newRow("Video") << 2
                           << QStringList{"cboVideoDevice", "cmdSource", "cmdFormat", "cmdDisplay"};
    QTest::newRow("Network Setup")
        << 3 << QStringList{"chkLANStatus", "chkRASStatus",   "txtLogonName",
                            "txtLogonPwd",  "txtLogonDomain", "cboDialUpDevice"};
    QTest::newRow("Switch Box Control")
        << 4
        << QStringList{"chkAVESWT",  "txtDirectory", "btnBrowse",  "txtCommPort", "VScrollCommPort",
                       "chkCamera0", "chkCamera1",   "chkCamera2", "chkCamera3",  "chkCamera4",
                       "chkCamera5", "chkCamera6",   "chkCamera7", "sldCycle"};
    QTest::newRow("S3") << 6
                        << QStringList{"chkS3Enabled",    "txtS3Endpoint",  "chkS3AllowPlainHttp",
                                       "txtS3Region",     "txtS3Bucket",    "txtS3AccessKey",
                                       "txtS3SecretKey",  "txtS3LatestKey", "txtS3ArchiveKey",
                                       "chkS3PublicRead", "txtS3CAFile",    "btnBrowseS3CAFile",
                                       "txtS3StationName"};
  }
  void tabOrderFollowsTheLayout() {
    QFETCH(int, tab);
    OpenWindow open;
    QWidget* page = open.dialog.tabs().widget(tab);
    QStringList order;
    // The focus chain is a ring through the whole window, so the walk starts at the page and stops
    // when it comes back to it. Widgets of other pages are met on the way and dropped by the
    // ancestor test.
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
      // Labels and containers take no Tab focus and are left out. A disabled control keeps its
      // focus policy, so boxes that are greyed out when the window opens still count in the order.
      if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0) {
        order << w->objectName();
      }
    }
    // Compares with the `order` column of the current row, so a control added to a page must also
    // be added to that row at its place.
    QTEST(order, "order");
  }

  void clicksReachTheStationAndCancelPutsThemBack() {
    OpenWindow open;
    open.click("optScale1");
    // `Scale` holds seconds per unit: 60 for minutes, 1 for seconds. It changes with the click,
    // before Apply or OK.
    QCOMPARE(open.station.settings.Scale, int16_t{60});
    QVERIFY(open.find<QPushButton>("cmdOK").isEnabled());
    open.find<QSlider>("sldCapRate").setValue(45);
    QCOMPARE(open.find<QLabel>("pnlCapRate").text(), QStringLiteral("45"));
    // One step of the spinner up from port 1.
    open.find<QScrollBar>("VScrollCommPort").triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(open.find<QLineEdit>("txtCommPort").text(), QStringLiteral("2"));
    open.click("chkFTPStatus");
    // The FTP boxes are enabled by the check box alone, with no need to apply first.
    QVERIFY(open.find<QLineEdit>("txtFTPUserID").isEnabled());

    open.click("cmdCancel");
    QCOMPARE(open.dialog.result(), int{QDialog::Rejected});
    // Four kinds of change are taken back together: a radio button, the spinner, a check box and a
    // slider. The values compared are those the settings held when the window opened, such as 30
    // for the capture rate and not the 45 set above.
    QCOMPARE(open.station.settings.Scale, int16_t{1});
    QCOMPARE(open.station.settings.CommPort, QStringLiteral("1"));
    QVERIFY(!open.station.settings.FTPStatus);
    QCOMPARE(open.station.settings.CaptureRate, int16_t{30});
    QVERIFY(open.station.view.videoEnabled);
  }

  void cancelKeepsWhatApplyTookOver() {
    OpenWindow open;
    open.click("optScale1");
    // Apply moves the point that Cancel returns to. The change of scale made before it stays,
    // while the web server box ticked after it is taken back.
    open.click("cmdApply");
    open.click("chkWebServer");
    // Escape is sent to the dialog itself and must end it the way the Cancel button does, with the
    // later change undone.
    QTest::keyClick(&open.dialog, Qt::Key_Escape);
    QCOMPARE(open.dialog.result(), int{QDialog::Rejected});
    QCOMPARE(open.station.settings.Scale, int16_t{60});
    QVERIFY(!open.station.settings.WebServer);
  }

  void captureRunsAgainAfterTheDialog_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }
  void captureRunsAgainAfterTheDialog() {
    QFETCH(bool, ok);
    OpenWindow open({}, {}, true);
    // Without this check the test could pass for the wrong reason: a capture that never started
    // would look just like one held by the dialog.
    QVERIFY(open.capturingBefore);
    QVERIFY(open.station.ctx->state.cycle.paused()); // held while the dialog is open
    // OK is disabled until something has changed, so the row that presses it needs this click. The
    // other row makes the same change, which leaves the closing button as the sole difference.
    open.click("chkCamera2");
    open.click(ok ? "cmdOK" : "cmdCancel");
    QVERIFY(!open.station.ctx->state.cycle.paused());
    QVERIFY(open.station.view.timer);
  }

  void applyOffersToCreateAMissingPictureDirectory() {
    OpenWindow open;
    QTemporaryDir root;
    // Neither `new` nor `pictures` exists under the temporary directory, so creating the path
    // takes more than one level.
    const QString directory = root.filePath(QStringLiteral("new/pictures"));
    QLineEdit& file = open.find<QLineEdit>("txtOutFile");
    file.selectAll();
    QTest::keyClicks(&file, directory + QStringLiteral("/yard.jpg"));
    open.click("cmdApply");
    QCOMPARE(open.station.messages.texts, QStringList{PictureDirectoryMissingMessage(directory)});
    // `value(0)` gives a default instead of failing an assertion when the list is empty, so a
    // missing message shows up as a failed comparison.
    QCOMPARE(open.station.messages.buttons.value(0), MessageButtons::YesNo);
    QCOMPARE(open.station.messages.icons.value(0), MessageIcon::Question);
    QVERIFY(QFileInfo(directory).isDir());
    // Apply is disabled again after use, so another change is needed before it can be pressed a
    // second time.
    open.click("optScale1");
    open.click("cmdApply");
    QCOMPARE(open.station.messages.texts.size(), 1); // asked once: it exists now
  }

  void applyTakesEveryLaterChangeToo() {
    OpenWindow open;
    auto& apply = open.find<QPushButton>("cmdApply");
    open.click("optScale1");
    open.click("cmdApply");
    QVERIFY(!apply.isEnabled());
    // This returns the scale to the value it had when the window opened. It must still count as a
    // change, because the last Apply took over 60 and the settings would otherwise never get back
    // to 1.
    open.click("optScale0");
    QVERIFY(apply.isEnabled());
    open.click("cmdApply");
    QCOMPARE(open.station.settings.Scale, int16_t{1});
  }

  void theKeyboardDrivesTheButtons() {
    OpenWindow open;
    open.dialog.activateWindow();
    // Focus moves and the default button depend on an active window, and activation is reported
    // through the event loop, so the test waits for it before any key is sent.
    QVERIFY(QTest::qWaitForWindowActive(&open.dialog));
    auto& ok = open.find<QPushButton>("cmdOK");
    QVERIFY(ok.isDefault());
    QCOMPARE(QKeySequence::mnemonic(ok.text()), QKeySequence(Qt::ALT | Qt::Key_O));
    // Apply pressed from the keyboard applies; the focus then moves on from the disabled Apply
    // to OK.
    QLineEdit& port = open.find<QLineEdit>("txtPort");
    // End puts the cursor behind the stored port, so the digits are added to it: 80 followed by 81
    // gives 8081.
    QTest::keyClick(&port, Qt::Key_End);
    QTest::keyClicks(&port, "81");
    auto& apply = open.find<QPushButton>("cmdApply");
    apply.setFocus();
    QTest::keyClick(&apply, Qt::Key_Space);
    QCOMPARE(open.station.settings.WebServerPort, int16_t{8081});
    // Disabling the button that has the focus makes Qt pass the focus on. The check waits, as that
    // can take a turn of the event loop.
    QTRY_VERIFY(ok.hasFocus());
    // Enter in a text box presses the default button.
    QLineEdit& host = open.find<QLineEdit>("txtFTPRemoteHost");
    // A box on a page that is not in front cannot take the keyboard focus, so its page is shown
    // before `setFocus` and the typing.
    open.dialog.tabs().setCurrentIndex(1);
    open.click("chkFTPStatus");
    host.setFocus();
    QTest::keyClicks(&host, "cam.example.org");
    // Return is not handled by the box, so it goes up to the dialog, which presses its default
    // button. The result is the same as a click on OK: the host name typed is taken over and the
    // dialog is accepted.
    QTest::keyClick(&host, Qt::Key_Return);
    QCOMPARE(open.dialog.result(), int{QDialog::Accepted});
    QCOMPARE(open.station.settings.FTPRemoteHost, QStringLiteral("cam.example.org"));
  }

  void editingThePortAloneEnablesApply() {
    OpenWindow open;
    QTest::keyClick(&open.find<QLineEdit>("txtPort"), Qt::Key_End);
    QTest::keyClicks(&open.find<QLineEdit>("txtPort"), "81");
    // Apply is enabled while the text is being typed. Waiting for the box to lose the focus would
    // leave the button dead for a user who has changed nothing else.
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");
    QCOMPARE(open.station.settings.WebServerPort, int16_t{8081});
    QVERIFY(!open.find<QPushButton>("cmdApply").isEnabled());
    // OK stays enabled after Apply, unlike Apply itself, so the window can still be closed with
    // it.
    QVERIFY(open.find<QPushButton>("cmdOK").isEnabled());
    QVERIFY(open.dialog.isEnabled()); // the busy spell is over
  }

  void protocolAndAtomicPublishingReachTheSettingsOnApply() {
    // The store's keys are a section and a name joined by a slash, with the values as text. The
    // protocol is written in small letters here and still has to be found in the list as SFTP.
    OpenWindow open({{QStringLiteral("FTP Options/FTPProtocol"), QStringLiteral("sftp")},
                     {QStringLiteral("FTP Options/FTPAtomicUpload"), QStringLiteral("False")}});
    auto& protocol = open.find<QComboBox>("cboFTPProtocol");
    QCOMPARE(protocol.currentText(), QStringLiteral("SFTP"));
    QCOMPARE(protocol.accessibleName(), QStringLiteral("Protocol"));
    QVERIFY(!open.find<QCheckBox>("chkFTPAtomicUpload").isChecked());
    // The protocol list is disabled while FTP is off, and a disabled list would ignore the key
    // press below.
    open.click("chkFTPStatus");
    QVERIFY(protocol.isEnabled());
    QTest::keyClick(&protocol, Qt::Key_Up); // from SFTP to the choice above it
    open.click("chkFTPAtomicUpload");
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");
    // The setting takes the protocol's name as text, `FTPS-implicit`, and not its position in the
    // list.
    QCOMPARE(open.station.settings.FTPProtocol, QStringLiteral("FTPS-implicit"));
    QVERIFY(open.station.settings.FTPAtomicUpload);
  }

  void anUnknownStoredProtocolShowsNoChoiceAndIsKept() {
    OpenWindow open({{QStringLiteral("FTP Options/FTPProtocol"), QStringLiteral("gopher")}});
    QCOMPARE(open.find<QComboBox>("cboFTPProtocol").currentIndex(), -1);
    // An unrelated change, there to enable Apply. Taking over the page with no protocol chosen
    // must leave the stored word alone and not write an empty one over it.
    open.click("chkCamera2");
    open.click("cmdApply");
    QCOMPARE(open.station.settings.FTPProtocol, QStringLiteral("gopher"));
  }

  void pictureTabShowsAndAppliesThePictureKeys() {
    OpenWindow open({{QStringLiteral("Picture/Caption"), QStringLiteral("%H:%M Garden")},
                     {QStringLiteral("Picture/ArchiveKeepDays"), QStringLiteral("30")}});
    QCOMPARE(open.find<QLineEdit>("txtCaption").text(), QStringLiteral("%H:%M Garden"));
    // No position is stored, so this is the default choice. The caption size shows the word Auto
    // for the same reason, in place of a number.
    QVERIFY(open.find<QRadioButton>("optCaptionPosition1").isChecked());
    QCOMPARE(open.find<QSpinBox>("spnCaptionSize").text(), QStringLiteral("Auto"));
    QCOMPARE(open.find<QSpinBox>("spnArchiveKeepDays").value(), 30);
    QCOMPARE(open.find<QSpinBox>("spnArchiveMaxMB").value(), 1024);

    open.click("optCaptionPosition0");
    // The blanks around the path are typed on purpose: they must be gone from the setting checked
    // below.
    QTest::keyClicks(&open.find<QLineEdit>("txtArchiveDirectory"), " /srv/archive ");
    // The lower end of the box: 0 has to be taken over as a value in its own right and not be
    // replaced by the default of 1024.
    open.find<QSpinBox>("spnArchiveMaxMB").setValue(0);
    open.click("chkAlignToClock");
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");

    const Settings& settings = open.station.settings;
    QCOMPARE(settings.Caption, QStringLiteral("%H:%M Garden"));
    QCOMPARE(settings.CaptionPosition, QStringLiteral("top"));
    QCOMPARE(settings.ArchiveDirectory, QStringLiteral("/srv/archive"));
    QCOMPARE(settings.ArchiveKeepDays, 30);
    QCOMPARE(settings.ArchiveMaxMB, 0);
    QVERIFY(settings.AlignToClock);
    // A reference to the store's own map, so it shows what Apply has written and not a copy made
    // earlier.
    const auto& stored = open.station.store.values;
    QCOMPARE(stored.value(QStringLiteral("Picture/CaptionPosition")), QStringLiteral("top"));
    QCOMPARE(stored.value(QStringLiteral("Picture/AlignToClock")), QStringLiteral("True"));
    QVERIFY(!stored.contains(QStringLiteral("Picture/CaptionSize"))); // untouched and never set
  }

  void filmControlsShowApplyAndCancelTheTimelapseKeys() {
    // 99 lies outside the range of the quality box on purpose. The box can show no more than 51,
    // which makes it possible to see whether the window writes back a number that the user never
    // typed.
    const QMap<QString, QString> stored = {
        {QStringLiteral("Picture/TimelapseQuality"), QStringLiteral("99")}};
    OpenWindow open(stored);
    QCheckBox& daily = open.find<QCheckBox>("chkTimelapseDaily");
    QSpinBox& fps = open.find<QSpinBox>("spnTimelapseFps");
    QSpinBox& quality = open.find<QSpinBox>("spnTimelapseQuality");
    QLineEdit& size = open.find<QLineEdit>("txtTimelapseSize");
    QVERIFY(!daily.isChecked());
    QCOMPARE(fps.value(), 25);
    QCOMPARE(quality.value(), 51); // beyond x264's factors: shown at the end of the box
    QCOMPARE(size.text(), QString());
    for (QWidget* control : std::initializer_list<QWidget*>{&daily, &fps, &quality, &size}) {
      QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }

    // Kept for the second window, which must start from the same stored keys and not from what
    // Apply writes in between.
    QMap<QString, QString> beforeFilm = stored;
    open.click("chkTimelapseDaily");
    // Selecting the old number first makes the typed digits replace it; otherwise 12 would be
    // added to the 25 already there.
    fps.selectAll();
    QTest::keyClicks(&fps, "12");
    quality.selectAll();
    QTest::keyClicks(&quality, "30");
    QTest::keyClicks(&size, " 1280x720 ");
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");
    // No message means that the size was accepted, blanks around it included.
    QCOMPARE(open.station.messages.texts, QStringList());

    const Settings& settings = open.station.settings;
    QVERIFY(settings.TimelapseDaily);
    QCOMPARE(settings.TimelapseFps, 12);
    QCOMPARE(settings.TimelapseQuality, 30);
    QCOMPARE(settings.TimelapseSize, QStringLiteral("1280x720"));
    const auto& values = open.station.store.values;
    QCOMPARE(values.value(QStringLiteral("Picture/TimelapseDaily")), QStringLiteral("True"));
    QCOMPARE(values.value(QStringLiteral("Picture/TimelapseFps")), QStringLiteral("12"));
    QCOMPARE(values.value(QStringLiteral("Picture/TimelapseQuality")), QStringLiteral("30"));
    QCOMPARE(values.value(QStringLiteral("Picture/TimelapseSize")), QStringLiteral("1280x720"));

    // Cancel puts everything back and writes nothing. It comes last: a second window takes the
    // library's one capture window from the first.
    {
      OpenWindow cancelled(std::move(beforeFilm));
      cancelled.click("chkTimelapseDaily");
      cancelled.find<QSpinBox>("spnTimelapseFps").setValue(60);
      QTest::keyClicks(&cancelled.find<QLineEdit>("txtTimelapseSize"), "640x360");
      cancelled.click("cmdCancel");
      const Settings& kept = cancelled.station.settings;
      QVERIFY(!kept.TimelapseDaily);
      QCOMPARE(kept.TimelapseFps, 25);
      // The setting is still the stored 99, although the box showed 51. Opening and cancelling
      // must not narrow a value to the range of its control.
      QCOMPARE(kept.TimelapseQuality, 99);
      QCOMPARE(kept.TimelapseSize, QString());
      QCOMPARE(cancelled.station.store.changes, 0);
    }
  }

  // A size that is not one, or beyond the largest film, is refused before anything is taken
  // over; an empty box is the pictures' own size.
  void aRefusedFilmSizeKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The rows stand on both sides of the limit: 1920x1080 passes, 1921x1080 is one too wide and
    // 1280x1081 is one too high.
    QTest::newRow("empty: the pictures'") << QString() << true;
    QTest::newRow("the largest film") << QStringLiteral("1920x1080") << true;
    QTest::newRow("not a size") << QStringLiteral("HD") << false;
    QTest::newRow("no height") << QStringLiteral("1280x") << false;
    QTest::newRow("a side of nothing") << QStringLiteral("0x720") << false;
    QTest::newRow("wider than the largest") << QStringLiteral("1921x1080") << false;
    QTest::newRow("higher than the largest") << QStringLiteral("1280x1081") << false;
  }
  void aRefusedFilmSizeKeepsTheDialogOpen() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    OpenWindow open({{QStringLiteral("Picture/TimelapseSize"), QStringLiteral("640x360")}});
    QLineEdit& size = open.find<QLineEdit>("txtTimelapseSize");
    size.selectAll();
    // Clears the stored 640x360. For the empty row `keyClicks` then types nothing, so the box is
    // really empty when OK is pressed.
    QTest::keyClick(&size, Qt::Key_Delete);
    QTest::keyClicks(&size, typed);
    // Enables OK in any case, and serves as a witness: in the refused rows this tick must not
    // reach the settings either.
    open.click("chkCamera2");
    open.click("cmdOK");
    if (accepted) {
      QCOMPARE(open.station.messages.texts, QStringList());
      QCOMPARE(open.dialog.result(), int{QDialog::Accepted});
      QCOMPARE(open.station.settings.TimelapseSize, typed);
      return;
    }
    QCOMPARE(open.station.messages.texts, QStringList{FilmSizeRefusal(typed)});
    QVERIFY(open.station.messages.texts.constFirst().contains(QStringLiteral("1920x1080")));
    QCOMPARE(open.dialog.result(), 0);
    QCOMPARE(open.station.settings.TimelapseSize, QStringLiteral("640x360"));
    // The camera ticked above is still off. One refused field holds back the whole window, not
    // just its own value, so the settings are never left half changed.
    QCOMPARE(open.station.settings.Camera[2], int16_t{0});
  }

  void s3TabShowsAndAppliesTheS3Keys() {
    // Starts from the full set because `OpenWindow` drops any set whose `imageFile` is empty, and
    // the chooser replaced below would be lost with it.
    FileChoosers choosers = OpenWindow::noChoice();
    choosers.caFile = [](QWidget&, const QString&) {
      return std::optional<QString>(QStringLiteral("/etc/vantelo/store-ca.pem"));
    };
    OpenWindow open({{QStringLiteral("S3/Bucket"), QStringLiteral("cameras")},
                     {QStringLiteral("S3/SecretKey"), QStringLiteral("wJalrXUtnFEMI")}},
                    choosers);
    QCOMPARE(open.find<QLineEdit>("txtS3Bucket").text(), QStringLiteral("cameras"));
    QCOMPARE(open.find<QLineEdit>("txtS3Region").text(), QStringLiteral("us-east-1"));
    QCOMPARE(open.find<QLineEdit>("txtS3LatestKey").text(), QStringLiteral("STATION/latest.jpg"));
    QCOMPARE(open.find<QLineEdit>("txtS3StationName").text(), QSysInfo::machineHostName());
    QVERIFY(!open.find<QCheckBox>("chkS3Enabled").isChecked());
    QLineEdit& secret = open.find<QLineEdit>("txtS3SecretKey");
    // The stored key has 13 characters, so 13 stars are shown: the box gives away the length but
    // none of the text.
    QCOMPARE(secret.displayText(), QString(13, QLatin1Char('*')));
    QCOMPARE(secret.accessibleName(), QStringLiteral("S3 secret key"));

    open.click("chkS3Enabled");
    open.click("chkS3PublicRead");
    QTest::keyClicks(&open.find<QLineEdit>("txtS3Endpoint"), " https://s3.example.net ");
    QTest::keyClicks(&open.find<QLineEdit>("txtS3ArchiveKey"), "STATION/%Y/%H:%M.jpg");
    // The box shows stars but holds the real text, so the old key must be selected as a whole or
    // the new one would be added behind it.
    secret.selectAll();
    QTest::keyClicks(&secret, "new secret");
    open.click("btnBrowseS3CAFile");
    QCOMPARE(open.find<QLineEdit>("txtS3CAFile").text(),
             QStringLiteral("/etc/vantelo/store-ca.pem"));
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");

    const Settings& settings = open.station.settings;
    QVERIFY(settings.S3Enabled);
    QVERIFY(settings.S3PublicRead);
    QVERIFY(!settings.S3AllowPlainHttp);
    QCOMPARE(settings.S3Endpoint, QStringLiteral("https://s3.example.net"));
    QCOMPARE(settings.S3ArchiveKey, QStringLiteral("STATION/%Y/%H:%M.jpg"));
    QCOMPARE(settings.S3SecretKey, QStringLiteral("new secret"));
    QCOMPARE(settings.S3CAFile, QStringLiteral("/etc/vantelo/store-ca.pem"));
    const auto& stored = open.station.store.values;
    QCOMPARE(stored.value(QStringLiteral("S3/Enabled")), QStringLiteral("True"));
    QCOMPARE(stored.value(QStringLiteral("S3/SecretKey")), QStringLiteral("new secret"));
    // The box shows the host name as a default. Writing it would tie the store to this machine's
    // present name, so a default that the user has not touched stays out of the store.
    QVERIFY(!stored.contains(QStringLiteral("S3/StationName"))); // the host name, never set
  }

  void webTabSetsAPasswordAsItsHash() {
    OpenWindow open({{QStringLiteral("Web/Users"), kBob}});
    QListWidget& users = open.find<QListWidget>("lstWebUsers");
    QCOMPARE(ItemsOf(users), QStringList{"bob"});
    QCOMPARE(open.find<QLineEdit>("txtWebPassword").text(), QString());
    open.click("chkWebTLS");
    QTest::keyClicks(&open.find<QLineEdit>("txtWebUserName"), "ann");
    QTest::keyClicks(&open.find<QLineEdit>("txtWebPassword"), "pass word");
    open.click("cmdApply");
    const Settings& settings = open.station.settings;
    QVERIFY(settings.WebTLS);
    // Entries are joined by a blank and each is a name, a colon and a hash. Bob's entry stays
    // exactly as stored, with its own `ln=10`, while the new one is made with `ln=15`; an old user
    // is not hashed again.
    QVERIFY(settings.WebUsers.startsWith(kBob + QLatin1String(" ann:$scrypt$ln=15,r=8,p=1$")));
    QVERIFY(!settings.WebUsers.contains(QLatin1String("pass word")));
    const auto& stored = open.station.store.values;
    QCOMPARE(stored.value(QStringLiteral("Web/TLS")), QStringLiteral("True"));
    QCOMPARE(stored.value(QStringLiteral("Web/Users")), settings.WebUsers);
    // The list shows the user added; the password typed is gone, its hash kept.
    QCOMPARE(ItemsOf(users), (QStringList{"bob", "ann"}));
    QCOMPARE(open.find<QLineEdit>("txtWebPassword").text(), QString());
    // A name that cannot be one is refused, and nothing is taken over.
    QTest::keyClicks(&open.find<QLineEdit>("txtWebUserName"), "a:b");
    // The name typed just above contains a colon, the character that divides name from hash in an
    // entry, so such a user could not be read back.
    QTest::keyClicks(&open.find<QLineEdit>("txtWebPassword"), "pw");
    open.click("cmdApply");
    QVERIFY(open.station.messages.texts.back().startsWith(
        QLatin1String("The web user's name 'a:b' cannot be used")));
    // `stored` refers to the live map, so this shows that the refused user did not leave settings
    // and store holding different lists.
    QCOMPARE(open.station.settings.WebUsers, stored.value(QStringLiteral("Web/Users")));
  }

  void webTabRemovesUsersAndBrowsesForTheFiles_data() {
    QTest::addColumn<bool>("apply");
    QTest::newRow("Apply") << true;
    QTest::newRow("Cancel") << false;
  }
  void webTabRemovesUsersAndBrowsesForTheFiles() {
    QFETCH(bool, apply);
    const QString certificate = QStringLiteral("/etc/letsencrypt/live/cam/fullchain.pem");
    const QString key = QStringLiteral("/etc/letsencrypt/live/cam/privkey.pem");
    // Records the path that the dialog hands to each chooser. Both choosers append to the same
    // list, so it shows the order of the calls as well.
    QStringList presets;
    FileChoosers choosers = OpenWindow::noChoice();
    choosers.certificateFile = [&](QWidget&, const QString& preset) {
      presets << preset;
      return std::optional<QString>(certificate);
    };
    choosers.keyFile = [&](QWidget&, const QString& preset) {
      presets << preset;
      return std::optional<QString>(key);
    };
    // `mid(4)` cuts off the four characters `bob:`, which leaves the hash to be used again for
    // ann. The list therefore holds two users, ann first.
    const QString users = QStringLiteral("ann:") + kBob.mid(4) + QLatin1Char(' ') + kBob;
    OpenWindow open({{QStringLiteral("Web/TLS"), QStringLiteral("True")},
                     {QStringLiteral("Web/CertificateFile"), QStringLiteral("/srv/old.pem")},
                     {QStringLiteral("Web/Users"), users}},
                    std::move(choosers));
    open.click("btnBrowseWebCertificateFile");
    open.click("btnBrowseWebKeyFile");
    // The certificate chooser starts from the stored path. No key file is stored, so the second
    // preset is empty.
    QCOMPARE(presets, (QStringList{"/srv/old.pem", ""}));
    QCOMPARE(open.find<QLineEdit>("txtWebCertificateFile").text(), certificate);
    QCOMPARE(open.find<QLineEdit>("txtWebKeyFile").text(), key);

    // From the keyboard: into the list, onto ann, Delete.
    QListWidget& list = open.find<QListWidget>("lstWebUsers");
    QPushButton& remove = open.find<QPushButton>("cmdWebRemoveUser");
    // No user is chosen when the window opens, so there is nothing to remove yet.
    QVERIFY(!remove.isEnabled());
    open.dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&open.dialog));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Home);
    QVERIFY(remove.isEnabled());
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(ItemsOf(list), QStringList{"bob"});
    // The user after the removed one becomes the current one, so Delete can be pressed again
    // without choosing anew.
    QCOMPARE(list.currentItem()->text(), QStringLiteral("bob"));
    // No question was asked, because bob was still left. The question belongs to the removal of
    // the last user alone.
    QVERIFY(open.station.messages.texts.isEmpty());
    // The last user goes only when the user agrees that the server is then open to all.
    open.station.messages.answers = {MessageAnswer::No};
    open.click("cmdWebRemoveUser");
    QCOMPARE(open.station.messages.texts, QStringList{LastWebUserQuestion("bob")});
    QCOMPARE(open.station.messages.buttons.back(), MessageButtons::YesNo);
    // The answer No leaves the list as it was.
    QCOMPARE(ItemsOf(list), QStringList{"bob"});
    if (apply) {
      // The one prepared answer has been used up. The question comes a second time, which makes
      // two messages, and this time the user goes.
      open.click("cmdWebRemoveUser");
      QCOMPARE(open.station.messages.texts.size(), 2);
      QCOMPARE(list.count(), 0);
      QVERIFY(!remove.isEnabled());
      // The button has just disabled itself with the focus on it. A disabled button that kept the
      // focus would leave a keyboard user stuck.
      QVERIFY(!remove.hasFocus());
      open.click("cmdApply");
    } else {
      open.click("cmdCancel");
    }
    const Settings& settings = open.station.settings;
    const auto& stored = open.station.store.values;
    // Cancel brings back both users, ann too, although she was removed without a question.
    QCOMPARE(settings.WebUsers, apply ? QString() : users);
    QCOMPARE(settings.WebCertificateFile, apply ? certificate : QStringLiteral("/srv/old.pem"));
    QCOMPARE(settings.WebKeyFile, apply ? key : QString());
    QCOMPARE(stored.value(QStringLiteral("Web/Users")), settings.WebUsers);
    // In the Cancel row the store has no such key, and `value` then gives an empty text, which
    // equals the empty setting.
    QCOMPARE(stored.value(QStringLiteral("Web/KeyFile")), settings.WebKeyFile);
  }

  void cancelLeavesTheS3KeysAlone() {
    OpenWindow open({{QStringLiteral("S3/Bucket"), QStringLiteral("cameras")}});
    open.find<QLineEdit>("txtS3Bucket").selectAll();
    QTest::keyClicks(&open.find<QLineEdit>("txtS3Bucket"), "elsewhere");
    open.click("chkS3Enabled");
    open.click("cmdCancel");
    QCOMPARE(open.station.settings.S3Bucket, QStringLiteral("cameras"));
    QVERIFY(!open.station.settings.S3Enabled);
    // The key is missing altogether, which is stronger than holding False: nothing was written at
    // any moment.
    QVERIFY(!open.station.store.values.contains(QStringLiteral("S3/Enabled")));
  }

  void motionTabShowsAppliesAndCancelKeepsTheMotionKeys() {
    const QString mask = QStringLiteral("/srv/masks/yard.pgm");
    FileChoosers choosers = OpenWindow::noChoice();
    choosers.maskFile = [&mask](QWidget&, const QString&) { return std::optional<QString>(mask); };
    // `ONLY` differs from the known word in its letter case alone, while `sometimes` is not a
    // known word. The first must be recognised and the second must show no choice.
    OpenWindow open({{QStringLiteral("Motion/Threshold"), QStringLiteral("2.5")},
                     {QStringLiteral("Motion/Pictures"), QStringLiteral("ONLY")},
                     {QStringLiteral("Motion/Publish"), QStringLiteral("sometimes")}},
                    std::move(choosers));
    QVERIFY(!open.find<QCheckBox>("chkMotionEnabled").isChecked());
    QCOMPARE(open.find<QDoubleSpinBox>("spnMotionThreshold").value(), 2.5);
    QCOMPARE(open.find<QSpinBox>("spnMotionMinimumGap").value(), 2);
    QCOMPARE(open.find<QComboBox>("cboMotionPictures").currentData().toString(),
             QStringLiteral("only"));
    QCOMPARE(open.find<QSpinBox>("spnMotionHeartbeatMinutes").value(), 60);
    QCOMPARE(open.find<QComboBox>("cboMotionPublish").currentIndex(), -1); // unknown word
    // Words that the lists show differently, or not at all, must not count as a change when the
    // window fills its controls.
    QVERIFY(!open.find<QPushButton>("cmdApply").isEnabled());
    for (const char* name :
         {"chkMotionEnabled", "spnMotionThreshold", "txtMotionMask", "btnBrowseMask",
          "spnMotionMinimumGap", "cboMotionPictures", "spnMotionHeartbeatMinutes",
          "cboMotionPublish", "txtMotionOnMotion"}) {
      auto& control = open.find<QWidget>(name);
      // A check box is named by its own caption; the other controls need a name set for them, and
      // the control's object name is the message if one has none.
      QVERIFY2(!control.accessibleName().isEmpty() || qobject_cast<QCheckBox*>(&control), name);
    }

    // Cancel leaves the settings as they were.
    {
      // This window opens while the first is still there. The steps after it use the first window
      // for its controls, settings and store, not for its picture.
      OpenWindow cancelled;
      cancelled.click("chkMotionEnabled");
      cancelled.find<QSpinBox>("spnMotionMinimumGap").setValue(9);
      cancelled.click("cmdCancel");
      QVERIFY(!cancelled.station.settings.MotionEnabled);
      QCOMPARE(cancelled.station.settings.MotionMinimumGap, 2);
      QVERIFY(!cancelled.station.store.values.contains(QStringLiteral("Motion/Enabled")));
    }

    open.click("chkMotionEnabled");
    open.click("btnBrowseMask");
    QCOMPARE(open.find<QLineEdit>("txtMotionMask").text(), mask);
    QDoubleSpinBox& threshold = open.find<QDoubleSpinBox>("spnMotionThreshold");
    threshold.selectAll();
    QTest::keyClicks(&threshold, "0.75");
    QSpinBox& gap = open.find<QSpinBox>("spnMotionMinimumGap");
    gap.selectAll();
    QTest::keyClicks(&gap, "5");
    open.find<QSpinBox>("spnMotionHeartbeatMinutes").setValue(15);
    QComboBox& publish = open.find<QComboBox>("cboMotionPublish");
    // With no choice the index is -1, so the first Down gives 0 and the second gives 1, the item
    // whose word is `motion`.
    QTest::keyClick(&publish, Qt::Key_Down); // a list with no item takes the first
    QTest::keyClick(&publish, Qt::Key_Down);
    QTest::keyClicks(&open.find<QLineEdit>("txtMotionOnMotion"), " notify --camera 'yard' ");
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    open.click("cmdApply");

    const Settings& settings = open.station.settings;
    QVERIFY(settings.MotionEnabled);
    // The threshold is kept as text, so the digits typed are what the setting holds.
    QCOMPARE(settings.MotionThreshold, QStringLiteral("0.75"));
    QCOMPARE(settings.MotionMask, mask);
    QCOMPARE(settings.MotionMinimumGap, 5);
    QCOMPARE(settings.MotionPictures, QStringLiteral("ONLY")); // untouched: kept as written
    QCOMPARE(settings.MotionHeartbeatMinutes, 15);
    QCOMPARE(settings.MotionPublish, QStringLiteral("motion"));
    // The blanks around the command are removed, but those inside it and the quotes stay, because
    // they belong to its arguments.
    QCOMPARE(settings.MotionOnMotion, QStringLiteral("notify --camera 'yard'"));
    const auto& stored = open.station.store.values;
    QCOMPARE(stored.value(QStringLiteral("Motion/Enabled")), QStringLiteral("True"));
    QCOMPARE(stored.value(QStringLiteral("Motion/Publish")), QStringLiteral("motion"));
    QCOMPARE(stored.value(QStringLiteral("Motion/HeartbeatMinutes")), QStringLiteral("15"));
  }

  void okAppliesAndCloses() {
    OpenWindow open;
    open.click("chkCamera2");
    open.click("cmdOK");
    QCOMPARE(open.dialog.result(), int{QDialog::Accepted});
    // The tick reaches `Camera[2]` as the number 1. The boxes are numbered like the array, from 0,
    // so this is the camera captioned 3.
    QCOMPARE(open.station.settings.Camera[2], int16_t{1});
    QCOMPARE(open.station.ctx->state.PreviewRate, 1);
  }

  void aRefusedPortKeepsTheDialogOpen() {
    OpenWindow open;
    QLineEdit& port = open.find<QLineEdit>("txtPort");
    port.selectAll();
    // 99999 is above 65535, the highest TCP port, but has as many digits, so a limit on the length
    // of the text alone would let it through.
    QTest::keyClicks(&port, "99999");
    open.click("cmdOK");
    QCOMPARE(open.station.messages.texts, QStringList{InvalidPortMessage()});
    QCOMPARE(open.dialog.result(), 0);
    // OK has to remain usable, so that the user can correct the port and try again.
    QVERIFY(open.find<QPushButton>("cmdOK").isEnabled());
  }

  void browsing() {
    QStringList presets;
    // The first member is the image chooser, and its being set makes `OpenWindow` keep this whole
    // set. The last four are left empty, which is fine as long as no button that needs them is
    // clicked here.
    FileChoosers choosers{[&presets](QWidget&, const QString& preset) {
                            presets << preset;
                            return std::optional<QString>(QStringLiteral("/srv/cam/yard.jpg"));
                          },
                          [&presets](QWidget&, const QString& preset) {
                            presets << preset;
                            // The preset is recorded before the count is read. The image chooser
                            // makes it 1 and the first directory request makes it 2, which gives
                            // no choice; the second request makes it 3 and gives the directory.
                            return presets.size() > 2
                                       ? std::optional<QString>(QStringLiteral("/srv/cams"))
                                       : std::optional<QString>();
                          },
                          {},
                          {},
                          {},
                          {}};
    OpenWindow open({}, choosers);
    const QString directory = open.station.settings.Directory;
    open.click("cmdBrowse");
    QCOMPARE(open.find<QLineEdit>("txtOutFile").text(), QStringLiteral("/srv/cam/yard.jpg"));
    open.click("btnBrowse"); // cancelled
    QCOMPARE(open.find<QLineEdit>("txtDirectory").text(), directory);
    open.click("btnBrowse");
    // The chooser returned the path without a slash at its end; the window adds one before it
    // shows and stores the directory.
    QCOMPARE(open.find<QLineEdit>("txtDirectory").text(), QStringLiteral("/srv/cams/"));
    QCOMPARE(open.station.settings.Directory, QStringLiteral("/srv/cams/"));
    // Entry 1 is the first directory request, which must offer the directory in use at that time.
    QCOMPARE(presets.value(1), directory);
  }

  void theSourceDialogChangesTheVirtualCameraLive() {
    OpenWindow open;
    const int32_t window = open.station.ctx->state.CaptureWindowHandle;
    OnNextDialog([](QDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Video Source"));
      // The list of formats belongs to the other dialogs, so it must be absent here and not just
      // hidden.
      QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("cboFormat")) == nullptr);
      dialog.findChild<QSlider*>(QStringLiteral("sldBrightness"))->setValue(-40);
      auto* pattern = dialog.findChild<QComboBox*>(QStringLiteral("cboPattern"));
      QCOMPARE(pattern->itemText(1), QStringLiteral("Grey bars"));
    });
    open.click("cmdSource");
    // A change made in the driver's dialog counts as a change of the options too.
    QVERIFY(open.find<QPushButton>("cmdOK").isEnabled());
    KORRIN32_CONTROL controls[2];
    // The library is asked for the values directly, so this shows that the slider reached the
    // camera and not just the dialog. The call returns the number of controls, and the first is
    // the brightness.
    QCOMPARE(MIPTVDriverControls(window, controls, 2), 2);
    QCOMPARE(controls[0].value, -40);

    // Cancel puts back what the dialog found.
    OnNextDialog(
        [](QDialog& dialog) {
          dialog.findChild<QSlider*>(QStringLiteral("sldBrightness"))->setValue(90);
        },
        false);
    open.click("cmdSource");
    QCOMPARE(MIPTVDriverControls(window, controls, 2), 2);
    // The value is the -40 accepted in the first visit and not the camera's starting value, so
    // each visit remembers what it found when it opened.
    QCOMPARE(controls[0].value, -40);
  }

  void theFormatDialogChoosesTheCameraMode_data() {
    QTest::addColumn<bool>("apply");
    QTest::newRow("Apply") << true;
    QTest::newRow("Cancel") << false;
  }
  void theFormatDialogChoosesTheCameraMode() {
    QFETCH(bool, apply);
    OpenWindow open({}, {}, false, "virtual:yuyv-1280x720");
    // A copy, not a reference, so that later writes to the store can be seen against it.
    const QMap<QString, QString> before = open.station.store.values;
    OnNextDialog([](QDialog& dialog) {
      auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("cboSize"));
      auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("cboPixelFormat"));
      auto* rates = dialog.findChild<QComboBox*>(QStringLiteral("cboFrameRate"));
      // The first entry of each list leaves the choice to the program; the others come from what
      // this camera offers, here a single mode.
      QCOMPARE(ItemsOf(*sizes), (QStringList{"Largest", "1280 x 720"}));
      QCOMPARE(ItemsOf(*formats), (QStringList{"Auto", "YUYV"}));
      QCOMPARE(ItemsOf(*rates), (QStringList{"Highest", "30 fps"}));
      QCOMPARE(sizes->currentIndex(), 0);
      QCOMPARE(formats->currentIndex(), 0);
      QCOMPARE(rates->currentIndex(), 0);
      QCOMPARE(sizes->accessibleName(), QStringLiteral("Size"));
      // Size and format are set to fixed entries while the frame rate stays at its first one, so
      // the checks after Apply cover both a fixed choice and an automatic one.
      sizes->setCurrentIndex(1);
      formats->setCurrentIndex(1);
    });
    open.click("cmdFormat");
    QVERIFY(open.find<QPushButton>("cmdApply").isEnabled());
    // Accepting the driver's dialog is not enough to save the mode: it waits for the options
    // window's own Apply, and Cancel there drops it.
    QCOMPARE(open.station.store.values, before); // nothing written before Apply

    open.click(apply ? "cmdApply" : "cmdCancel");
    const auto stored = [&open](const char* key) {
      return open.station.store.values.value(QStringLiteral("Camera/") + QLatin1String(key));
    };
    if (!apply) {
      QCOMPARE(open.station.store.values, before);
      QCOMPARE(open.station.settings.CameraSize, QStringLiteral("largest"));
      return;
    }
    QCOMPARE(stored("Size"), QStringLiteral("1280x720"));
    QCOMPARE(stored("Format"), QStringLiteral("YUYV"));
    // Highest, the entry left unchanged, is held as 0.
    QCOMPARE(open.station.settings.CameraFrameRate, 0);

    // Opened again, the dialog shows what the settings now hold; OK without a change keeps it.
    OnNextDialog([](QDialog& dialog) {
      QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cboSize"))->currentText(),
               QStringLiteral("1280 x 720"));
      QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cboPixelFormat"))->currentText(),
               QStringLiteral("YUYV"));
    });
    open.click("cmdFormat");
    QCOMPARE(open.station.settings.CameraSize, QStringLiteral("1280x720"));
    QCOMPARE(open.station.settings.CameraFormat, QStringLiteral("YUYV"));
  }

  // Each driver dialog walked as a screen reader walks it, and again with the keyboard focus on
  // each of its controls in turn.
  void theDriverDialogsAreNamedForAScreenReader_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Source") << "cmdSource";
    QTest::newRow("Format") << "cmdFormat";
    QTest::newRow("Display") << "cmdDisplay";
  }
  void theDriverDialogsAreNamedForAScreenReader() {
    QFETCH(QString, button);
    OpenWindow open({}, {}, false, "virtual:yuyv-1280x720");
    QStringList faults;
    OnNextDialog(
        [&faults](QDialog& dialog) {
          QApplication::setActiveWindow(&dialog);
          faults << AccessibilityFaults(dialog);
          for (QWidget* control : dialog.findChildren<QWidget*>()) {
            // `findChildren` also returns labels, the inner parts of composite controls and hidden
            // widgets. Those that Tab cannot reach are skipped, as they could never take the focus
            // that the next lines wait for.
            if ((control->focusPolicy() & Qt::TabFocus) == 0 || !control->isVisible()) {
              continue;
            }
            control->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), control);
            for (const QString& fault : AccessibilityFaults(dialog)) {
              // The control's name is put in front, because the same fault can turn up at several
              // stops and would otherwise not say where.
              faults << control->objectName() + QStringLiteral(" focused: ") + fault;
            }
          }
        },
        false);
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while the modal dialog runs inside `click`.
    open.click(button.toLatin1().constData());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
  }

  // What a reader says for each control of the display dialog, which has them all: what it is,
  // then its value.
  void theDriverDialogsSayWhatEachControlIsAndHolds() {
    OpenWindow open({}, {}, false, "virtual:yuyv-1280x720");
    QStringList said;
    OnNextDialog(
        [&said](QDialog& dialog) {
          dialog.findChild<QSlider*>(QStringLiteral("sldBrightness"))->setValue(-40);
          for (const char* name : {"cboFormat", "cboSize", "cboPixelFormat", "cboFrameRate",
                                   "sldBrightness", "pnlBrightness", "cboPattern"}) {
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(
                dialog.findChild<QWidget*>(QLatin1String(name)));
            // A label has no accessible value, so its line ends after the equals sign; its name
            // has to carry the number instead, as in `Brightness: -40`.
            said << control->text(QAccessible::Name) + QStringLiteral(" = ") +
                        control->text(QAccessible::Value);
          }
          auto* slider = QAccessible::queryAccessibleInterface(
              dialog.findChild<QSlider*>(QStringLiteral("sldBrightness")));
          // A reader that moves the slider moves the camera's brightness.
          slider->valueInterface()->setCurrentValue(25);
        },
        true);
    open.click("cmdDisplay");
    QCOMPARE(said, (QStringList{"Format and size = 1280 x 720, YUYV (16-bit)", "Size = Largest",
                                "Pixel format = Auto", "Frame rate = Highest", "Brightness = -40",
                                "Brightness: -40 = ", "Pattern = Colour bars"}));
    KORRIN32_CONTROL controls[2];
    QCOMPARE(MIPTVDriverControls(open.station.ctx->state.CaptureWindowHandle, controls, 2), 2);
    // 25 and not -40: the step made through the accessible interface came last, and the dialog was
    // accepted, so its value stays with the camera.
    QCOMPARE(controls[0].value, 25);
  }

  void theFormatAndDisplayDialogs() {
    OpenWindow open;
    OnNextDialog([](QDialog& dialog) {
      auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("cboFormat"));
      // The default camera of these tests offers one format, so the list has a single entry and
      // accepting the dialog cannot change the picture.
      QCOMPARE(formats->count(), 1);
      QCOMPARE(formats->currentText(), QStringLiteral("160 x 120, 24-bit RGB"));
    });
    open.click("cmdFormat");
    OnNextDialog([](QDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Video Display"));
      QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("cboFormat")) != nullptr);
      QVERIFY(dialog.findChild<QSlider*>(QStringLiteral("sldBrightness")) != nullptr);
    });
    open.click("cmdDisplay");
    QCOMPARE(MIPTVDlgVideoCompression(open.station.ctx->state.CaptureWindowHandle), 0);
    int32_t width = 0, height = 0, bits = 0, compression = 0;
    GetVidDevHW(open.station.ctx->state.CaptureWindowHandle, &width, &height, &bits, &compression);
    // The width is still that of the camera's one format after both dialogs were accepted and the
    // compression dialog was called.
    QCOMPARE(width, 160);
  }
};

QTEST_MAIN(FrmOptsTest)
#include "options_dialog_test.moc"
