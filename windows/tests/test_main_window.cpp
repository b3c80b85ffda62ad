// The main window on the real library's virtual camera: the program entry with and
// without LoadInTray, minimising to the tray and back, Options holding the ticks, the Help
// menu's items, About and Debug Window opened twice, Exit, the button faces reused at every
// change, the live preview in ImageBox, and the switch box's dwell.
#include "windows/main_window.h"

#include "options/options_dialog.h"
#include "station/help.h"
#include "station/station.h"
#include "station/tests/free_web_port.h"
#include "station/tests/station_fakes.h"
#include "tray/debug_window.h"
#include "tray/main_about_box.h"
#include "tray/tray_about_box.h"
#include "tray/tray_window.h"
#include "windows/image_box.h"
#include "windows/program_entry.h"
#include "windows/tests/accessibility_faults.h"
#include "windows/web_server_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// The tray icon as a recorder: what was asked of it, and the way to send it mouse messages.
/// Whether the desktop has a notification area is the test's to switch.
class RecordingTrayIcon final : public TrayIconBackend {
public:
  explicit RecordingTrayIcon(const bool& present) : present_(present) {}
  void setMouseHandler(MouseHandler handler) override { mouse = std::move(handler); }
  bool notify(NotifyCommand command, const NotifyIconData&) override {
    commands.push_back(command);
    return present_;
  }
  bool available() const override { return present_; }
  std::vector<NotifyCommand> commands;
  MouseHandler mouse;

private:
  const bool& present_;
};

/// What the test keeps of the components it hands to the window.
struct Recorders {
  MemoryStore* store = nullptr;
  RecordingShell* shell = nullptr;
  RecordingSound* sound = nullptr;
  RecordingMessageBox* messages = nullptr;
  RecordingTrayIcon* trayIcon = nullptr; ///< the icon made last
  int trayLoads = 0;                     ///< icons made
  bool trayPresent = true;               ///< whether the desktop has a notification area
};

/// A station and its main window over recorders on one virtual camera, not yet loaded.
struct WindowedStation {
  explicit WindowedStation(QMap<QString, QString> stored,
                           const char* driver = "virtual:rgb24-160x120") {
    UseDrivers(driver);
    stored.insert(QStringLiteral("Settings/SoundSetting"), QStringLiteral("False"));
    stored.insert(QStringLiteral("Settings/TargetDirectoryOfImage"),
                  dir.filePath(QStringLiteral("tarnix.jpg")));
    RecordedParts recorded(std::move(stored));
    rec.store = recorded.store;
    rec.sound = recorded.sound;
    rec.shell = recorded.shell;
    rec.messages = recorded.messages;
    WindowParts windowParts;
    windowParts.trayBackend = [recorders = &rec] {
      auto icon = std::make_unique<RecordingTrayIcon>(recorders->trayPresent);
      recorders->trayIcon = icon.get();
      ++recorders->trayLoads;
      return icon;
    };
    windowParts.optionsDialog = [this](QWidget&, StationContext&, SettingsStore&) {
      optionsDialog();
    };
    recorded.parts.programDirectory = dir.path();
    windowParts.splashDuration = std::chrono::milliseconds(1);
    station = std::make_unique<Station>(std::move(recorded.parts));
    window = std::make_unique<MainWindow>(*station, std::move(windowParts));
  }
  ~WindowedStation() { window->unload(); }
  WindowedStation(const WindowedStation&) = delete;
  WindowedStation& operator=(const WindowedStation&) = delete;

  QTimer& tmrMain() const { return station->tickTimer(); }
  void trigger(const char* item) const {
    window->findChild<QAction*>(QString::fromLatin1(item))->trigger();
  }

  QTemporaryDir dir;
  Recorders rec;
  std::function<void()> optionsDialog = [] {};
  std::unique_ptr<Station> station;
  std::unique_ptr<MainWindow> window;
};

/// Processor time this thread has used.
qint64 ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

template <typename Window> QList<Window*> FindWindows() {
  QList<Window*> found;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* window = qobject_cast<Window*>(widget)) {
      found << window;
    }
  }
  return found;
}

template <typename Window> qsizetype OpenWindows() {
  qsizetype count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<Window*>(widget) != nullptr && widget->isVisible()) {
      ++count;
    }
  }
  return count;
}

/// Why a shown window fails to hold its controls at a size the window manager cannot change: it
/// is resizable (the window manager then draws a resize handle under it), or a visible control
/// of it reaches outside it; empty when neither.
QString FixedWindowFault(const QWidget& window) {
  if (window.minimumSize() != window.maximumSize() || window.size() != window.minimumSize()) {
    return QStringLiteral("%1 is resizable: %2x%3, from %4x%5 to %6x%7")
        .arg(window.objectName())
        .arg(window.width())
        .arg(window.height())
        .arg(window.minimumWidth())
        .arg(window.minimumHeight())
        .arg(window.maximumWidth())
        .arg(window.maximumHeight());
  }
  for (const QWidget* control : window.findChildren<QWidget*>()) {
    if (control->window() != &window || !control->isVisibleTo(&window)) {
      continue;
    }
    const QRect placed(control->mapTo(&window, QPoint(0, 0)), control->size());
    if (!window.rect().contains(placed)) {
      return QStringLiteral("%1 lies outside %2").arg(control->objectName(), window.objectName());
    }
  }
  return {};
}

} // namespace

class VideoCapTest : public QObject {
  Q_OBJECT

private slots:
  void programEntryShowsTheWindowOrOnlyTheTray_data() {
    QTest::addColumn<QString>("loadInTray");
    QTest::addColumn<bool>("trayPresent");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("main window") << "False" << true << true << false;
    QTest::newRow("LoadInTray") << "True" << true << false << false;
    QTest::newRow("LoadInTray without a notification area") << "True" << false << true << true;
  }
  void programEntryShowsTheWindowOrOnlyTheTray() {
    QFETCH(QString, loadInTray);
    QFETCH(bool, windowShown);
    QFETCH(bool, minimised);
    WindowedStation station({{"Settings/LoadInTray", loadInTray}});
    QFETCH(bool, trayPresent);
    station.rec.trayPresent = trayPresent;
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    QCOMPARE(station.window->isVisible(), windowShown);
    QCOMPARE(station.window->isMinimized(), minimised);
    QCOMPARE(station.window->tray() != nullptr, !windowShown);
    QVERIFY(station.rec.messages->texts.isEmpty());
  }

  void minimisingHidesToTheTrayAndRestoresInNormalState() {
    WindowedStation station({{"Settings/AutoStart", "True"}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.window->setWindowState(Qt::WindowMinimized);
    QVERIFY(!station.window->isVisible());
    QVERIFY(station.window->tray() != nullptr);
    QCOMPARE(station.rec.trayIcon->commands.front(), NotifyCommand::Add);
    QVERIFY(station.tmrMain().isActive()); // the cycle goes on behind the tray

    station.rec.trayIcon->mouse(kMouseLeftDoubleClick, {});
    QVERIFY(station.window->isVisible());
    QCOMPARE(station.window->windowState() & Qt::WindowMinimized, Qt::WindowNoState);
    QCOMPARE(station.rec.trayIcon->commands.back(), NotifyCommand::Delete);
    QVERIFY(!station.window->tray()->isLoaded());

    station.window->setWindowState(Qt::WindowMinimized); // and once more: a new icon
    QVERIFY(!station.window->isVisible());
    QCOMPARE(station.rec.trayLoads, 2);
    QCOMPARE(station.rec.trayIcon->commands.front(), NotifyCommand::Add);
  }

  // Without a notification area a hidden window could never be brought back: Hide and minimise
  // leave it minimised, until the desktop starts a notification area.
  void withoutANotificationAreaTheWindowStaysReachable() {
    WindowedStation station({{"Settings/AutoStart", "True"}});
    station.rec.trayPresent = false;
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.window->setWindowState(Qt::WindowMinimized);
    QVERIFY(station.window->isVisible());
    QVERIFY(station.window->isMinimized());
    station.window->showNormal();
    station.trigger("Menu_Hide");
    QVERIFY(station.window->isVisible());
    QVERIFY(station.window->isMinimized());
    QVERIFY(station.window->context().state.shown.statusText.english().contains(
        QStringLiteral("No notification area")));
    QCOMPARE(station.window->tray(), nullptr);
    SetStatus(station.window->context(),
              ShownText::verbatim(QStringLiteral(" Next capture in 3 seconds")));
    QVERIFY(station.rec.messages->texts.isEmpty());

    station.rec.trayPresent = true; // the desktop starts one
    station.window->showNormal();
    station.trigger("Menu_Hide");
    QVERIFY(!station.window->isVisible());
    QVERIFY(station.window->tray() != nullptr);
    QCOMPARE(station.rec.trayIcon->commands.front(), NotifyCommand::Add);
    QVERIFY(station.rec.messages->texts.isEmpty());
  }

  void aWriteFailureStaysInViewUntilAWriteSucceeds() {
    WindowedStation station({{"Settings/AutoStart", "True"}, {"Settings/CaptureRate", "2"}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    auto* problems = station.window->findChild<QLabel*>(QStringLiteral("stbProblems"));
    auto* status = station.window->findChild<QLabel*>(QStringLiteral("stbStatus"));
    QVERIFY(problems->isHidden());
    const int width = station.window->width();
    const QString missing = station.dir.filePath(QStringLiteral("gone/tarnix.jpg"));
    station.station->context().settings.ImageFilePath = missing;

    QTRY_VERIFY_WITH_TIMEOUT(problems->isVisible(), 10000);
    QVERIFY2(problems->text().startsWith(
                 QStringLiteral("Disk: Unable to write image file %1: No such file or directory "
                                "(since ")
                     .arg(missing)),
             qPrintable(problems->text()));
    // The next status lines do not take it away, and the window keeps its width.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral(" Next capture in")), 10000);
    QVERIFY(problems->isVisible());
    QCOMPARE(station.window->width(), width);

    QVERIFY(QDir(station.dir.path()).mkdir(QStringLiteral("gone")));
    QTRY_VERIFY_WITH_TIMEOUT(problems->isHidden(), 10000);
    QVERIFY(QFile::exists(missing));
  }

  void optionsHoldTheTicksWhileOpen_data() {
    QTest::addColumn<QString>("autoStart");
    QTest::newRow("cycle on") << "True";
    QTest::newRow("cycle off") << "False";
  }
  void optionsHoldTheTicksWhileOpen() {
    QFETCH(QString, autoStart);
    WindowedStation station({{"Settings/AutoStart", autoStart}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    const bool running = station.tmrMain().isActive();
    QCOMPARE(running, autoStart == QLatin1String("True"));
    bool heldWhileOpen = false;
    station.optionsDialog = [&] { heldWhileOpen = !station.tmrMain().isActive(); };
    station.trigger("mnuOptions");
    QVERIFY(heldWhileOpen);
    QCOMPARE(station.tmrMain().isActive(), running);
    heldWhileOpen = false;
    station.window->findChild<QPushButton*>(QStringLiteral("cmdClickOptions"))->click();
    QVERIFY(heldWhileOpen);
    QCOMPARE(station.tmrMain().isActive(), running);
  }

  // Apply unloads the web server window when the box is unticked, ending its connections, and
  // loads it again when it is ticked.
  void optionsApplySwitchesTheWebServerOffAndOn() {
    const quint16 port = FreeWebPort();
    WindowedStation station(
        {{"Settings/WebServer", "True"}, {"Settings/WebServerPort", QString::number(port)}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    // A plain socket, so the test sees how the server ends the connection: an orderly close
    // reads as the end of the stream, a reset as an error.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto webserv = [] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<WebServerWindow*>(widget)) {
          return found;
        }
      }
      return static_cast<WebServerWindow*>(nullptr);
    };
    QTRY_VERIFY(!webserv()->accessLog().lines().empty()); // accepted

    OptionsDialog options(station.window->context(), *station.rec.store);
    auto* webServer = options.findChild<QCheckBox*>(QStringLiteral("chkWebServer"));
    auto* apply = options.findChild<QPushButton*>(QStringLiteral("cmdApply"));
    webServer->click();
    apply->click();
    QVERIFY(webserv() == nullptr);
    char byte = 0;
    QCOMPARE(::recv(client, &byte, 1, 0), ssize_t{0});
    ::close(client);
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!refused.waitForConnected(2000));

    webServer->click();
    options.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(browser.waitForConnected(5000));
    browser.write("GET / HTTP/1.0\r\n\r\n");
    QTRY_VERIFY(browser.bytesAvailable() > 0 || browser.state() != QAbstractSocket::ConnectedState);
    QVERIFY(browser.readAll().startsWith("HTTP/1.0 200"));
  }

  void debugWindowOpensOnce() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.trigger("Menu_HelpDebug");
    station.trigger("Menu_HelpDebug");
    QVERIFY(station.window->context().state.shown.debugMode);
    QCOMPARE(OpenWindows<DebugWindow>(), 1);
    station.window->debugWindow()->close();
    QVERIFY(!station.window->context().state.shown.debugMode);
    QTRY_COMPARE(OpenWindows<DebugWindow>(), 0);
    station.trigger("Menu_HelpDebug");
    QVERIFY(station.window->context().state.shown.debugMode);
    QCOMPARE(OpenWindows<DebugWindow>(), 1);
  }

  // The switch box's dwell serves events while it lasts, and waits for them rather than polling
  // for them, so it costs the processor next to nothing.
  void switchBoxDwellServesEventsWithoutSpinning() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    bool served = false;
    QTimer::singleShot(50, [&] { served = true; });
    QElapsedTimer dwell;
    dwell.start();
    const qint64 cpuBefore = ThreadCpuMs();
    station.station->context().runtime.waitProcessingEvents(500);
    const qint64 cpu = ThreadCpuMs() - cpuBefore;
    QVERIFY(served);
    QVERIFY(dwell.elapsed() >= 500);
    QVERIFY2(cpu < 250, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpu)));
  }

  void aboutOpensOnce() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.trigger("AboutMenuItem");
    station.trigger("AboutMenuItem");
    QCOMPARE(OpenWindows<MainAboutBox>(), 1);
  }

  void windowsHoldTheirControlsAtAFixedSize_data() {
    QTest::addColumn<int>("fontGrowth");
    QTest::newRow("the desktop's font") << 0;
    QTest::newRow("a larger font") << 6;
  }
  // The main window and both about boxes are as large as their controls need at any font, and
  // cannot be resized: a resizable one gets the window manager's resize handle under it. The
  // debug window's list follows its size, so it stays resizable.
  void windowsHoldTheirControlsAtAFixedSize() {
    QFETCH(int, fontGrowth);
    const QFont desktopFont = QApplication::font();
    QFont font = desktopFont;
    font.setPointSize(font.pointSize() + fontGrowth);
    QApplication::setFont(font);
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.trigger("AboutMenuItem");
    station.trigger("Menu_HelpDebug");
    TrayAboutBox trayAbout;
    trayAbout.show();
    const QList<MainAboutBox*> mainAbout = FindWindows<MainAboutBox>();
    QCOMPARE(mainAbout.size(), 1);
    for (QWidget* window : QList<QWidget*>{station.window.get(), mainAbout.front(), &trayAbout}) {
      QVERIFY(QTest::qWaitForWindowExposed(window));
      const QString fault = FixedWindowFault(*window);
      QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    QVERIFY(station.window->debugWindow()->maximumSize() !=
            station.window->debugWindow()->minimumSize());

    // A problem line below the status line makes the window taller, and its end smaller again.
    const QSize withoutProblems = station.window->size();
    station.window->showProblems(
        ShownText::verbatim(QStringLiteral("Disk: Unable to write image file %1 (since 12:00)")
                                .arg(station.dir.filePath(QStringLiteral("gone/tarnix.jpg")))));
    QTRY_VERIFY(station.window->height() > withoutProblems.height());
    const QString fault = FixedWindowFault(*station.window);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    station.window->showProblems({});
    QTRY_COMPARE(station.window->size(), withoutProblems);
  }

  void helpItemsOpenTheHelpFileAndThePlaceholderWebItemIsLeftOut() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.trigger("HelpTopicContents");
    station.trigger("HelpTopicSearch");
    const QUrl help = QUrl::fromLocalFile(HelpFilePath(station.window->context()));
    QCOMPARE(station.rec.shell->opened, (QList<QUrl>{help, help}));
    // This build names no maker's page, only the reserved example address.
    QVERIFY(QUrl(MakerHelpPage()).host().endsWith(QStringLiteral("example.com")));
    QVERIFY(!station.window->findChild<QAction*>(QStringLiteral("WebMenu"))->isVisible());
  }

  void aFirstStartSaysWhereThePicturesGoAndTheButtonsWhatTheyDo() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    auto* status = station.window->findChild<QLabel*>(QStringLiteral("stbStatus"));
    QCOMPARE(status->text(), QStringLiteral(" Pictures are saved to ") +
                                 station.dir.filePath(QStringLiteral("tarnix.jpg")));
    auto* video = station.window->findChild<QToolButton*>(QStringLiteral("VideoButton"));
    auto* snapshot = station.window->findChild<QToolButton*>(QStringLiteral("SnapshotButton"));
    QCOMPARE(video->toolTip(), QStringLiteral("Start capture"));
    QCOMPARE(snapshot->toolTip(), QStringLiteral("Take a picture now"));
    video->click();
    QCOMPARE(video->toolTip(), QStringLiteral("Stop capture"));
    video->click();
    // With the cycle off a snapshot is a picture at once.
    QFile::remove(station.dir.filePath(QStringLiteral("tarnix.jpg")));
    snapshot->click();
    QVERIFY(QFile::exists(station.dir.filePath(QStringLiteral("tarnix.jpg"))));
  }

  void exitRunsTheShutdown() {
    WindowedStation station({{"Settings/CaptureRate", "12"}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    station.window->setWindowState(Qt::WindowMinimized);
    station.rec.sound->log.clear();
    station.trigger("Menu_Close");
    QCOMPARE(station.rec.sound->log, QStringList{"Close"});
    QCOMPARE(station.rec.store->values.value("Settings/CaptureRate"), QStringLiteral("12"));
    QCOMPARE(station.rec.trayIcon->commands.back(), NotifyCommand::Delete);
    QVERIFY(!station.window->isVisible());
  }

  // A screen reader announces a control by its accessible name; the picture buttons have no
  // text to fall back on.
  void everyControlHasAnAccessibleName() {
    WindowedStation station({});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    const auto names = [&] {
      QStringList unnamed;
      for (QWidget* widget : station.window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             widget->focusPolicy() != Qt::NoFocus;
        if (!control || !widget->isVisibleTo(station.window.get())) {
          continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible == nullptr || accessible->text(QAccessible::Name).isEmpty()) {
          unnamed << widget->objectName();
        }
      }
      return unnamed;
    };
    QCOMPARE(names(), QStringList());
    QVERIFY2(AccessibilityFaults(*station.window).isEmpty(),
             qPrintable(AccessibilityFaults(*station.window).join(QStringLiteral("; "))));
    station.trigger("Menu_HelpDebug");
    QVERIFY2(
        AccessibilityFaults(*station.window->debugWindow()).isEmpty(),
        qPrintable(AccessibilityFaults(*station.window->debugWindow()).join(QStringLiteral("; "))));
    auto* video = station.window->findChild<QToolButton*>(QStringLiteral("VideoButton"));
    QCOMPARE(video->accessibleName(), QStringLiteral("Start capture"));
    station.window->findChild<QPushButton*>(QStringLiteral("cmdClickVid"))->click();
    QCOMPARE(video->accessibleName(), QStringLiteral("Stop capture"));
    QCOMPARE(names(), QStringList());
  }

  // The auxiliary windows a person opens from the main window and the tray, walked as a screen
  // reader walks them.
  void theAboutBoxesTrayMenuAndWebServerWindowAreNamed() {
    WindowedStation station({{"Settings/WebServer", "True"},
                             {"Settings/WebServerPort", QString::number(FreeWebPort())}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    QStringList faults;
    const auto walk = [&faults](QWidget& window) {
      for (const QString& fault : AccessibilityFaults(window)) {
        faults << window.objectName() + QStringLiteral(": ") + fault;
      }
    };
    station.trigger("AboutMenuItem");
    walk(*station.window->findChild<MainAboutBox*>());
    station.trigger("Menu_Hide");
    QVERIFY(station.window->tray() != nullptr);
    walk(station.window->tray()->menu());
    station.window->tray()->menu().findChild<QAction*>(QStringLiteral("mnuTrayAbout"))->trigger();
    QCOMPARE(FindWindows<TrayAboutBox>().size(), 1);
    walk(*FindWindows<TrayAboutBox>().front());
    const QList<WebServerWindow*> web = FindWindows<WebServerWindow>();
    QCOMPARE(web.size(), 1);
    walk(*web.front());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
  }

  // The snapshot face changes at every capture. A freshly drawn face is a new key in the icon
  // pixmap cache, so the running station would add to that cache every cycle.
  void buttonFacesAreTheSamePicturesAtEveryChange() {
    WindowedStation station({{"Settings/AutoStart", "True"}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    StationView& view = *station.window;
    auto* snapshot = station.window->findChild<QToolButton*>(QStringLiteral("SnapshotButton"));
    auto* video = station.window->findChild<QToolButton*>(QStringLiteral("VideoButton"));
    snapshot->click();
    const qint64 snapshotDown = snapshot->icon().cacheKey();
    view.setSnapshotButtonFace(SnapshotFace::SnapshotUp);
    const qint64 snapshotUp = snapshot->icon().cacheKey();
    QVERIFY(snapshotUp != snapshotDown);
    snapshot->click();
    QCOMPARE(snapshot->icon().cacheKey(), snapshotDown);
    view.setSnapshotButtonFace(SnapshotFace::SnapshotUp);
    QCOMPARE(snapshot->icon().cacheKey(), snapshotUp);

    const qint64 running = video->icon().cacheKey();
    video->click();
    const qint64 stopped = video->icon().cacheKey();
    QVERIFY(stopped != running);
    video->click();
    QCOMPARE(video->icon().cacheKey(), running);
    video->click();
    QCOMPARE(video->icon().cacheKey(), stopped);
  }

  void previewShowsTheCameraUpright() {
    WindowedStation station({{"Settings/AutoStart", "True"}});
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    auto* imageBox = station.window->findChild<ImageBox*>(QStringLiteral("ImageBox"));
    QCOMPARE(imageBox->size(), QSize(160, 120));
    // The library's descriptor wakes ImageBox for each preview frame; no tick is needed.
    station.tmrMain().stop();
    QTRY_VERIFY_WITH_TIMEOUT(imageBox->grab().toImage().pixelColor(2, 2).lightness() > 200, 5000);
    // Upright: the test pattern's white bar at the top, its black band across the bottom.
    const QImage shown = imageBox->grab().toImage();
    QVERIFY(shown.pixelColor(80, 118).lightness() < 60);
  }

  void previewKeepsTheCamerasAspect() {
    WindowedStation station({{"Settings/AutoStart", "True"}}, "virtual:yuyv-1280x720");
    QVERIFY(EnterProgram(*station.station, station.window.get()));
    const QSize windowSize = station.window->size();
    auto* imageBox = station.window->findChild<ImageBox*>(QStringLiteral("ImageBox"));
    station.tmrMain().stop();
    // 16:9 in the 160 x 120 box: 160 x 90 from row 15 on, black above and below.
    QTRY_VERIFY_WITH_TIMEOUT(imageBox->grab().toImage().pixelColor(2, 17).lightness() > 200, 5000);
    const QImage shown = imageBox->grab().toImage();
    QCOMPARE(shown.size(), QSize(160, 120));
    for (const QPoint black : {QPoint(80, 2), QPoint(2, 12), QPoint(80, 117)}) {
      QVERIFY2(shown.pixelColor(black).lightness() < 10,
               qPrintable(QStringLiteral("%1,%2").arg(black.x()).arg(black.y())));
    }
    QCOMPARE(station.window->size(), windowSize);
  }
};

QTEST_MAIN(VideoCapTest)
#include "test_main_window.moc"
