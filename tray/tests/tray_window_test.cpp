/*
 * Checks the tray window against fakes for the main window, the message box and the notification
 * area, without a desktop. Most tests build a Fixture, act through a menu action, a raw mouse
 * message or refresh(), and then read the commands recorded by the backend. Construction already
 * sends Add and Modify, so the counts start at two. unload() only schedules deletion, so tests
 * that end the window wait with QTRY_VERIFY until their QPointer turns null.
 */
#include "tray/tray_window.h"

#include "recording_fakes.h"
#include "tray/qt_tray_icon_backend.h"
#include "tray/tray_about_box.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace vantelo;
using vantelo::test::RecordingMessageBox;
using vantelo::testing::FakeMainWindow;

namespace {

/// Records every command with the record it was given; answers with `succeeds`.
class RecordingTrayIcon final : public TrayIconBackend {
public:
  // The record is held by value. The tray window reuses a single record for every command, so a
  // reference would show its latest state in all entries.
  struct Call {
    NotifyCommand command;
    NotifyIconData record;
  };
  void setMouseHandler(MouseHandler handler) override { mouse = std::move(handler); }
  bool notify(NotifyCommand command, const NotifyIconData& record) override {
    calls.push_back({command, record});
    return succeeds;
  }
  bool available() const override { return present; }
  // Needs at least one recorded call. The tray window's constructor provides two.
  const NotifyIconData& last() const { return calls.back().record; }

  std::vector<Call> calls;
  MouseHandler mouse;
  bool succeeds = true;
  bool present = true; ///< whether the desktop has a notification area
};

// Owns the fakes and a tray window wired to them. The main window fake also gets a pointer to the
// tray, so that pressing the switch or unloading calls back into it. `icon` belongs to the tray
// window and must not be used once that is deleted.
struct Fixture {
  explicit Fixture(bool paused, QString status = {}) {
    main.paused = paused;
    main.status = std::move(status);
    auto backend = std::make_unique<RecordingTrayIcon>();
    icon = backend.get();
    tray = new TrayWindow(main, messages, std::move(backend));
    main.tray = tray;
  }
  // Runs before the members go, so the tray's destructor can still reach its backend and the fakes
  // it refers to. If the window has already deleted itself, the QPointer is null and nothing
  // happens.
  ~Fixture() { delete tray.data(); }

  // Finds an action by its object name rather than its caption, since the caption of
  // mnuPauseResume changes. An unknown name gives null.
  QAction* action(const char* name) const {
    return tray->menu().findChild<QAction*>(QString::fromLatin1(name));
  }

  FakeMainWindow main;
  RecordingMessageBox messages;
  RecordingTrayIcon* icon = nullptr;
  QPointer<TrayWindow> tray;
};

} // namespace

class FrmTrayTest : public QObject {
  Q_OBJECT

private slots:
  void loadDrawsTheState_data() {
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("iconIndex");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tip");
    QTest::newRow("stopped") << true << 1 << "&Resume Capture"
                             << "Vantelo is paused";
    QTest::newRow("capturing") << false << 0 << "&Pause Capture"
                               << "Vantelo is capturing images";
  }
  // Runs once for each row above. The status is empty, so the tip falls back to the default text
  // for the state.
  void loadDrawsTheState() {
    QFETCH(bool, paused);
    QFETCH(int, iconIndex);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    Fixture f(paused);
    // addIcon() sends Add, and the refresh() that ends the constructor sends Modify. Both must
    // already carry the right picture and tip, so the icon never starts out with the wrong state.
    QCOMPARE(f.icon->calls.size(), 2u);
    QCOMPARE(f.icon->calls[0].command, NotifyCommand::Add);
    QCOMPARE(f.icon->calls[1].command, NotifyCommand::Modify);
    for (const auto& call : f.icon->calls) {
      QCOMPARE(call.record.iconIndex, iconIndex);
      QCOMPARE(call.record.szTip, tip);
      QVERIFY(!call.record.hIcon.isNull());
    }
    const NotifyIconData& record = f.icon->last();
    // These four are the defaults of NotifyIconData. The tray window must hand them over
    // unchanged.
    QCOMPARE(record.cbSize, 88);
    QCOMPARE(record.uID, 1);
    QCOMPARE(record.uFlags, 7);
    QCOMPARE(record.uCallbackMessage, 512);
    QCOMPARE(f.action("mnuPauseResume")->text(), caption);
    QVERIFY(f.messages.texts.isEmpty());
  }

  void menuHasItsCaptionsAndDefault() {
    Fixture f(true);
    QStringList items;
    // Joins name and caption into one string per entry, so a single comparison covers order, names
    // and captions. Separators have no caption and are written as "-".
    for (QAction* action : f.tray->menu().actions()) {
      items.append(action->objectName() + QLatin1Char(':') +
                   (action->isSeparator() ? QStringLiteral("-") : action->text()));
    }
    QCOMPARE(items,
             (QStringList{"mnuTrayRestore:&Restore Vantelo", "mnuPauseResume:&Resume Capture",
                          "mnuTrayDash:-", "mnuTrayAbout:A&bout Vantelo...", "mnuTraySep2:-",
                          "mnuTrayExit:E&xit"}));
    QCOMPARE(f.tray->menu().title(), QStringLiteral("Tray Menu"));
    QCOMPARE(f.tray->menu().defaultAction(), f.action("mnuTrayAbout"));
  }

  void tooltipShowsTheStatusCutTo63Characters() {
    // The prefix has 17 characters, and 53 more make 70, so 7 must be cut to reach 63.
    const QString seventy = QStringLiteral(" Next capture in ") + QString(53, QLatin1Char('x'));
    QCOMPARE(seventy.size(), 70);
    Fixture f(false, seventy);
    QCOMPARE(f.icon->last().szTip, seventy.left(63));
    f.main.status = QStringLiteral(" Capture disabled");
    f.tray->refresh();
    QCOMPARE(f.icon->last().szTip, QStringLiteral(" Capture disabled"));
    // Lasting problems follow the status whole.
    f.main.problems = QStringLiteral("FTP: cam.example.org: Host not found (since 12:03:05)");
    f.tray->refresh();
    // The 17 characters of status, the newline and the problem text come to more than 63 together.
    // Only the status is cut, so the whole problem text must still be there.
    QCOMPARE(f.icon->last().szTip, QStringLiteral(" Capture disabled\n") + f.main.problems);
  }

  void refreshRedrawsIconAndCaptionOnlyWhenTheStateChanged() {
    Fixture f(false);
    f.main.paused = true;
    f.main.status = QStringLiteral(" Capture disabled");
    f.tray->refresh();
    QCOMPARE(f.icon->last().iconIndex, 1);
    QCOMPARE(f.action("mnuPauseResume")->text(), QStringLiteral("&Resume Capture"));
    // A caption changed behind the tray's back stays until the state changes again.
    f.action("mnuPauseResume")->setText(QStringLiteral("changed"));
    // The paused state is the same as at the last refresh, so the caption is left alone, but a
    // Modify still goes out because the status may have changed.
    f.tray->refresh();
    QCOMPARE(f.action("mnuPauseResume")->text(), QStringLiteral("changed"));
    QCOMPARE(f.icon->calls.back().command, NotifyCommand::Modify);
  }

  void pauseResumePressesClickVidAndFollowsTheNewState() {
    Fixture f(false);
    // onPauseResume() first redraws the old state and then presses the switch. The fake flips
    // `paused` and calls refresh(), so the last record shows the new state.
    f.action("mnuPauseResume")->trigger();
    QCOMPARE(f.main.clickVidPresses, 1);
    QCOMPARE(f.icon->last().iconIndex, 1);
    QCOMPARE(f.icon->last().szTip, QStringLiteral(" Capture disabled"));
    QCOMPARE(f.action("mnuPauseResume")->text(), QStringLiteral("&Resume Capture"));
    f.action("mnuPauseResume")->trigger();
    QCOMPARE(f.main.clickVidPresses, 2);
    QCOMPARE(f.icon->last().iconIndex, 0);
    QCOMPARE(f.action("mnuPauseResume")->text(), QStringLiteral("&Pause Capture"));
  }

  void doubleClickRestoresAndRemovesTheIcon() {
    Fixture f(true);
    f.icon->mouse(512, QPoint()); // a plain move
    f.icon->mouse(513, QPoint()); // a single left click
    f.icon->mouse(514, QPoint());
    QCOMPARE(f.main.shows, 0);
    // Still only the Add and Modify from construction: the three messages above fall through to
    // the default case.
    QCOMPARE(f.icon->calls.size(), 2u);
    f.icon->mouse(kMouseLeftDoubleClick, QPoint());
    QCOMPARE(f.main.shows, 1);
    QCOMPARE(f.icon->calls.back().command, NotifyCommand::Delete);
    // The window object still exists here, because deleteLater() waits for the event loop that
    // QTRY_VERIFY runs next.
    QVERIFY(!f.tray->isLoaded());
    QTRY_VERIFY(f.tray.isNull());
  }

  void rightClickOpensOneMenuAtATime() {
    Fixture f(true);
    QSignalSpy shown(&f.tray->menu(), &QMenu::aboutToShow);
    f.icon->mouse(kMouseRightButtonUp, QPoint(40, 30));
    QVERIFY(f.tray->menu().isVisible());
    // While the menu is open the tray window is busy and drops every mouse message, the
    // double-click included.
    f.icon->mouse(kMouseRightButtonUp, QPoint(50, 50));
    f.icon->mouse(kMouseLeftDoubleClick, QPoint());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(f.main.shows, 0);
    // Hiding the menu emits aboutToHide, which clears the busy flag, so the next right click opens
    // it again.
    f.tray->menu().hide();
    f.icon->mouse(kMouseRightButtonUp, QPoint(40, 30));
    QCOMPARE(shown.count(), 2);
    f.tray->menu().hide();
  }

  void aboutOpensOneAboutBox() {
    Fixture f(true);
    f.action("mnuTrayAbout")->trigger();
    f.action("mnuTrayAbout")->trigger();
    QList<TrayAboutBox*> boxes;
    // The about box has no parent, so it can only be found among the top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<TrayAboutBox*>(widget)) {
        boxes.append(box);
      }
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front()->isVisible());
    QVERIFY(!boxes.front()->isModal());
    // The box is centred only when it is created. The second trigger just raises the existing one.
    QCOMPARE(f.main.centred, 1);
    QPointer<TrayAboutBox> box = boxes.front();
    box->close();
    QTRY_VERIFY(box.isNull());
  }

  void exitEndsTheStationAndRemovesTheIconOnce() {
    Fixture f(false);
    f.action("mnuTrayExit")->trigger();
    // The fake's unloadMainWindow() already unloads the tray, and onExit() then calls unload()
    // again. The second call must return early, or a second Delete would be recorded.
    QCOMPARE(f.main.unloads, 1);
    QCOMPARE(std::count_if(f.icon->calls.begin(), f.icon->calls.end(),
                           [](const auto& call) { return call.command == NotifyCommand::Delete; }),
             1);
    QTRY_VERIFY(f.tray.isNull());
  }

  void restoreFromTheMenu() {
    Fixture f(false);
    f.action("mnuTrayRestore")->trigger();
    QCOMPARE(f.main.shows, 1);
    QVERIFY(!f.tray->isLoaded());
  }

  void refusedCommandsShowTheirMessages() {
    FakeMainWindow main;
    RecordingMessageBox messages;
    auto backend = std::make_unique<RecordingTrayIcon>();
    // Must be set before the tray window is constructed, since the constructor already sends Add
    // and Modify. That is why this test does not use Fixture.
    backend->succeeds = false;
    QPointer<TrayWindow> tray = new TrayWindow(main, messages, std::move(backend));
    tray->unload();
    // One message each from addIcon(), refresh() and unload(), in that order. The fake reports a
    // notification area as present, so each refusal gets a box.
    QCOMPARE(messages.texts, (QStringList{"Unable to add icon to system tray!",
                                          "Unable to update Vantelo system tray icon!",
                                          "Unable to delete icon from system tray!"}));
    QCOMPARE(messages.buttons, QList<MessageButtons>(3, MessageButtons::OkCancel));
    QCOMPARE(messages.titles, QStringList(3, QStringLiteral("Palomir/Vantelo")));
    QTRY_VERIFY(tray.isNull());
  }

  // Offscreen there is no notification area: Qt's own icon refuses every command, and a tray
  // known to be missing gets one line on standard error instead of a box at every refresh.
  void withoutANotificationAreaFailuresAreOneLineOnStandardError() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    FakeMainWindow main;
    RecordingMessageBox messages;
    QTest::ignoreMessage(QtWarningMsg,
                         "Vantelo: this desktop has no notification area: Unable to add icon to "
                         "system tray!");
    // The expected warning above is consumed once. Any further one that matches fails the test,
    // which proves that the refused Modify and Delete commands stay silent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("notification area")));
    // Without a backend argument the window creates its own QtTrayIconBackend.
    QPointer<TrayWindow> tray = new TrayWindow(main, messages);
    QVERIFY(tray->isLoaded()); // the window stays loaded without an icon
    main.status = QStringLiteral(" Next capture in 4 seconds");
    tray->refresh();
    tray->unload();
    QVERIFY(messages.texts.isEmpty());
    QTRY_VERIFY(tray.isNull());
  }

  // The desktop starts a notification area later: from then on a refused command is a fault of
  // that area and gets its box again.
  void aNotificationAreaThatAppearsLaterGetsTheBoxes() {
    FakeMainWindow main;
    RecordingMessageBox messages;
    auto backend = std::make_unique<RecordingTrayIcon>();
    RecordingTrayIcon* icon = backend.get();
    icon->present = false;
    icon->succeeds = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("notification area")));
    // Add and Modify are both refused here, but only the first is reported, as a warning.
    QPointer<TrayWindow> tray = new TrayWindow(main, messages, std::move(backend));
    QVERIFY(messages.texts.isEmpty());
    icon->present = true;
    tray->refresh();
    QCOMPARE(messages.texts, QStringList{"Unable to update Vantelo system tray icon!"});
    // Deletes directly instead of calling unload(). The destructor sends Delete but ignores a
    // refusal.
    delete tray.data();
  }
};

QTEST_MAIN(FrmTrayTest)
#include "tray_window_test.moc"
