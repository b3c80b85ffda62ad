// The windows in the user's language: under LANG=de_DE.UTF-8 (set for this test) the program's
// catalogue is chosen and the menus, the options dialog, the tray menu, the message boxes, the
// about boxes, the status line and the lasting problems speak German; the journal stays English.
#include "options/driver_dialogs.h"
#include "options/options_dialog.h"
#include "station/apply_options.h"
#include "station/station.h"
#include "station/station_log.h"
#include "station/station_web_server.h"
#include "station/tests/free_web_port.h"
#include "station/tests/options_station.h"
#include "tray/main_about_box.h"
#include "tray/tests/recording_fakes.h"
#include "tray/tray_about_box.h"
#include "tray/tray_window.h"
#include "windows/main_window.h"
#include "windows/program_entry.h"
#include "windows/qt_message_box.h"
#include "windows/translation.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// The tray icon, keeping the last tooltip it was given.
class TipRecorder final : public TrayIconBackend {
public:
  // Holds a reference, not a copy: the string must outlive the recorder and whatever owns it.
  explicit TipRecorder(QString& tip) : tip_(tip) {}
  void setMouseHandler(MouseHandler) override {}
  // Keeps the tip whatever the command is, and returns true so that the caller takes the icon as
  // updated.
  bool notify(NotifyCommand, const NotifyIconData& data) override {
    tip_ = data.szTip;
    return true;
  }
  bool available() const override { return true; }

private:
  QString& tip_;
};

// Separators are left out, so an expected list names just the entries, in menu order. The
// ampersand marking the shortcut letter is part of text() and has to be in the expected string
// too.
QStringList actionTexts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions) {
    if (!action->isSeparator()) {
      texts << action->text();
    }
  }
  return texts;
}

} // namespace

class TranslationTest : public QObject {
  Q_OBJECT

private slots:
  // Runs before the other slots. The locale is checked first, so a wrong environment shows up here
  // as the cause instead of as many wrong texts later.
  void initTestCase() {
    QCOMPARE(QLocale::system().language(), QLocale::German);
    // The translator has to be kept: destroying a QTranslator takes it out of the application, and
    // texts looked up afterwards would be English again.
    translation_ = InstallTranslation(QLocale::system());
    QVERIFY(translation_ != nullptr);
  }

  void theMainWindowsMenusAreGerman() {
    Station station(std::move(RecordedParts().parts));
    MainWindow window(station, WindowParts{});
    QCOMPARE(actionTexts(window.menuBar()->actions()),
             (QStringList{"&Datei", "&Einstellungen", "&Hilfe"}));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("Menu_Close"))->text(),
             QStringLiteral("&Beenden"));
    QCOMPARE(window.findChild<QWidget*>(QStringLiteral("SnapshotButton"))->toolTip(),
             QStringLiteral("Jetzt ein Bild aufnehmen"));
  }

  void theOptionsDialogIsGerman() {
    OptionsStation options("virtual:rgb24-160x120");
    OptionsDialog dialog(*options.ctx, options.store);
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" Vantelo-Optionen..."));
    QCOMPARE(dialog.tabs().tabText(0), QStringLiteral("Allgemein"));
    // Finds a control by object name, first among the buttons, which include check boxes and radio
    // buttons, then among the labels. The name must belong to one of the two, because the label is
    // used without a null check.
    const auto text = [&dialog](const char* name) {
      const auto* control = dialog.findChild<QAbstractButton*>(QLatin1String(name));
      return control != nullptr ? control->text()
                                : dialog.findChild<QLabel*>(QLatin1String(name))->text();
    };
    QCOMPARE(text("cmdCancel"), QStringLiteral("Abbrechen"));
    QCOMPARE(text("cmdApply"), QStringLiteral("Ü&bernehmen"));
    QCOMPARE(text("optScale0"), QStringLiteral("Sekunden"));
    QCOMPARE(text("lblOutFile"), QStringLiteral("Lokale Datei:"));
    QCOMPARE(text("chkFTPStatus"), QStringLiteral("Per FTP übertragen"));
    QCOMPARE(text("cmdSource"), QStringLiteral("&Quelle..."));
    QCOMPARE(text("lblMotionPublish"), QStringLiteral("Hochladen:"));
    QCOMPARE(text("cmdWebRemoveUser"), QStringLiteral("&Entfernen"));
    // A list or an input field has no caption of its own, so the accessible name is what a screen
    // reader can say for it. For the file field that is its label's text without the colon.
    QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("lstWebUsers"))->accessibleName(),
             QStringLiteral("Web-Benutzer"));
    QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("txtOutFile"))->accessibleName(),
             QStringLiteral("Lokale Datei"));
    QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("fraTimelapse"))->title(),
             QStringLiteral("Zeitrafferfilme"));
  }

  void theStatusLineAndProblemsAreGermanWhileTheJournalStaysEnglish() {
    UseDrivers("virtual:rgb24-160x120");
    QTemporaryDir dir;
    QTemporaryFile journalFile;
    QVERIFY(journalFile.open());
    // The journal writes to the temporary file's own descriptor, so the file has to stay open for
    // as long as the station may log.
    StationLog journal(journalFile.handle(), StationLog::Style::Plain);
    RecordedParts recorded({{"Settings/AutoStart", "True"},
                            {"Settings/CaptureRate", "2"},
                            {"Settings/SoundSetting", "False"},
                            {"Settings/TargetDirectoryOfImage", dir.filePath("tarnix.jpg")}});
    recorded.parts.log = &journal;
    recorded.parts.programDirectory = dir.path();
    QString tooltip;
    WindowParts windowParts;
    // A splash of one millisecond keeps the start from holding up the test.
    windowParts.splashDuration = std::chrono::milliseconds(1);
    // The recorder made here refers to the local `tooltip`, which is declared before the window
    // and so outlives it.
    windowParts.trayBackend = [&tooltip] { return std::make_unique<TipRecorder>(tooltip); };
    Station station(std::move(recorded.parts));
    MainWindow window(station, std::move(windowParts));
    // A failed check returns from the slot at once; the guard still unloads the window then, and
    // does so before window and station are destroyed.
    const auto unload = qScopeGuard([&window] { window.unload(); });
    QVERIFY(EnterProgram(station, &window));
    const QString missing = dir.filePath(QStringLiteral("gone/tarnix.jpg"));
    // The path is changed only after the program has started, so the start sees a usable picture
    // file and the later captures fail: the directory "gone" was never made.
    station.context().settings.ImageFilePath = missing;

    const auto* problems = window.findChild<QLabel*>(QStringLiteral("stbProblems"));
    const auto* status = window.findChild<QLabel*>(QStringLiteral("stbStatus"));
    const QString problem =
        QStringLiteral("Datenträger: Bilddatei %1 kann nicht geschrieben werden: ").arg(missing);
    // The failure comes from a capture on a timer, so this check keeps the event loop running and
    // looks again for up to 10 seconds. Only the beginning is compared, since the reason follows
    // the colon.
    QTRY_VERIFY_WITH_TIMEOUT(problems->text().startsWith(problem), 10000);
    QVERIFY2(problems->text().contains(QStringLiteral(" (seit ")), qPrintable(problems->text()));
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral(" Nächste Aufnahme in ")),
                             10000);

    window.hideMainWindow();
    QTRY_VERIFY_WITH_TIMEOUT(tooltip.startsWith(QStringLiteral(" Nächste Aufnahme in ")), 10000);
    // The tooltip holds the status line first and the problem on a line of its own below it, hence
    // the line break in front of the expected text.
    QVERIFY2(tooltip.contains(QLatin1Char('\n') + problem), qPrintable(tooltip));

    // The journal's writes moved the position of the shared descriptor, so go back to the start
    // before reading.
    journalFile.seek(0);
    const QString lines = QString::fromUtf8(journalFile.readAll());
    QVERIFY2(lines.contains(QStringLiteral("Pictures not written: Unable to write image file %1: "
                                           "No such file or directory\n")
                                .arg(missing)),
             qPrintable(lines));
    // The leading line break pins the text to the start of a journal line, without the blank that
    // the status line has in front.
    QVERIFY2(lines.contains(QStringLiteral("\nNext capture in ")), qPrintable(lines));
    // One word from the German status line and three from the German problem text; finding any of
    // them would mean that a translated text got into the journal.
    for (const char* german : {"Bilddatei", "Nächste", "Datenträger", "seit"}) {
      QVERIFY2(!lines.contains(QString::fromUtf8(german)), qPrintable(lines));
    }
  }

  void aWebServerThatCannotStartIsAGermanProblemAndAnEnglishLine() {
    QTcpServer other;
    // This listener holds the port for the whole slot, so the web server below cannot bind it.
    QVERIFY(other.listen(QHostAddress::Any, FreeWebPort()));
    QTemporaryDir dir;
    RecordingMessageBox messages;
    StationWebServer web(dir.filePath(QStringLiteral("tarnix.jpg")), other.serverPort(), messages,
                         WebSecurity{});
    const QString port = QString::number(other.serverPort());
    QVERIFY2(web.startFailure().english().startsWith(
                 QStringLiteral("The web server cannot start: port %1 is in use").arg(port)),
             qPrintable(web.startFailure().english()));
    QVERIFY2(web.startFailure().translated().startsWith(
                 QStringLiteral("Der Webserver kann nicht starten: Port %1").arg(port)),
             qPrintable(web.startFailure().translated()));
    // One failure carries both languages: the English text is checked above, and the message box
    // must have been given the translated one, exactly once.
    QCOMPARE(messages.texts, QStringList{web.startFailure().translated()});
  }

  // The driver's own control names come from the driver and stay as it gives them.
  void theDriverDialogsAreGerman() {
    OptionsStation options("virtual:yuyv-1280x720");
    DriverDialogWindow dialog(options.ctx->state.CaptureWindowHandle,
                              DriverDialogWindow::Parts::Both);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Videoanzeige"));
    QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("fraMode"))->title(),
             QStringLiteral("Kameramodus"));
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("cboSize"));
    // Asks for what a screen reader would be told. The interface belongs to Qt's accessibility
    // cache, so it is not deleted here.
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(sizes);
    QCOMPARE(said->text(QAccessible::Name), QStringLiteral("Größe"));
    QCOMPARE(said->text(QAccessible::Value), QStringLiteral("Größte"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cboFormat"))->currentText(),
             QStringLiteral("1280 x 720, YUYV (16 Bit)"));
    QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("buttons"))->accessibleName(),
             QStringLiteral("Dialogschaltflächen"));
  }

  void theTrayMenuAndTooltipAreGerman() {
    testing::FakeMainWindow main;
    RecordingMessageBox messages;
    TrayWindow tray(main, messages);
    QCOMPARE(actionTexts(tray.menu().actions()),
             (QStringList{"Vantelo &wiederherstellen", "Aufnahme &fortsetzen", "Ü&ber Vantelo...",
                          "&Beenden"}));
    QCOMPARE(TrayWindow::defaultTooltip(false), QStringLiteral("Vantelo nimmt Bilder auf"));
  }

  void theMessageBoxesAreGerman() {
    QCOMPARE(PictureDirectoryMissingMessage(QStringLiteral("/srv/bilder")),
             QStringLiteral("Das Bildverzeichnis /srv/bilder gibt es nicht. Soll es angelegt "
                            "werden?"));
    // Only the beginning is compared, up to the port number; the advice that may follow is left
    // open.
    QVERIFY(PortInUseMessage(8080).startsWith(
        QStringLiteral("Der Webserver kann nicht starten: Port 8080")));
    // Qt's own buttons come from Qt's catalogue.
    const std::unique_ptr<QMessageBox> box = QtMessageBox::makeBox(
        PictureDirectoryMissingMessage(QStringLiteral("/srv/bilder")), MessageButtons::YesNo,
        MessageIcon::Question, QString::fromLatin1(MessageBox::kDefaultTitle));
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
  }

  // The boxes are only built, never shown: their texts are already set after construction.
  void theAboutBoxesAreGerman() {
    MainAboutBox about;
    QCOMPARE(about.windowTitle(), QStringLiteral("Über Vantelo"));
    QVERIFY(about.findChild<QLabel*>(QStringLiteral("lblDescription"))
                ->text()
                .startsWith(QStringLiteral("Eine unbeaufsichtigte Kamerastation")));
    TrayAboutBox trayAbout;
    QCOMPARE(trayAbout.findChild<QPushButton*>(QStringLiteral("OKButton"))->toolTip(),
             QStringLiteral("Info-Fenster schließen"));
  }

  // Qt Test calls this after the last test slot wherever it is declared, so the slot below still
  // runs with the German catalogue installed. Resetting here removes the translator while the
  // application still exists.
  void cleanupTestCase() { translation_.reset(); }

  // The source texts are English already, so null is the right result here, while for German in
  // initTestCase it is a failure.
  void englishNeedsNoCatalogue() {
    QVERIFY(InstallTranslation(QLocale(QLocale::English)) == nullptr);
  }

private:
  std::unique_ptr<QTranslator> translation_;
};

QTEST_MAIN(TranslationTest)
#include "test_translation.moc"
