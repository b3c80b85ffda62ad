// The windows in the user's language: under LANG=de_DE.UTF-8 (set for this test) the program's
// catalogue is chosen and the menus and the options dialog speak German; the station's lines
// stay English.
#include "options/options_dialog.h"
#include "station/station.h"
#include "station/tests/options_station.h"
#include "windows/main_window.h"
#include "windows/translation.h"

#include <QApplication>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

class TranslationTest : public QObject {
  Q_OBJECT

private slots:
  void theUsersLocaleChoosesTheGermanTexts() {
    QCOMPARE(QLocale::system().language(), QLocale::German);
    const std::unique_ptr<QTranslator> translation = InstallTranslation(QLocale::system());
    QVERIFY(translation != nullptr);

    StationParts parts;
    parts.store = std::make_unique<MemoryStore>();
    parts.ftp = std::make_unique<RecordingFtp>();
    parts.dialup = std::make_unique<NoDialUpControl>();
    parts.sound = std::make_unique<RecordingSound>();
    parts.serial = std::make_unique<RecordingSerial>();
    parts.shell = std::make_unique<RecordingShell>();
    parts.messages = std::make_unique<RecordingMessageBox>();
    Station station(std::move(parts));
    MainWindow window(station, WindowParts{});
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
      menus << menu->text();
    }
    QCOMPARE(menus, (QStringList{"&Datei", "&Einstellungen", "&Hilfe"}));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("Menu_Close"))->text(),
             QStringLiteral("&Beenden"));

    OptionsStation options("virtual:rgb24-160x120");
    OptionsDialog dialog(*options.ctx, options.store);
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" Vantelo-Optionen..."));
    QCOMPARE(dialog.tabs().tabText(0), QStringLiteral("Allgemein"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
             QStringLiteral("Abbrechen"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdApply"))->text(),
             QStringLiteral("Ü&bernehmen"));
    QCOMPARE(dialog.findChild<QGroupBox*>(QStringLiteral("fraTimelapse"))->title(),
             QStringLiteral("Zeitrafferfilme"));
    // The status line is also the journal's line: it stays English.
    SetStatus(*options.ctx, QStringLiteral(" Capture disabled"));
    QCOMPARE(options.ctx->state.shown.statusText, QStringLiteral(" Capture disabled"));
  }

  void englishNeedsNoCatalogue() {
    QVERIFY(InstallTranslation(QLocale(QLocale::English)) == nullptr);
  }
};

QTEST_MAIN(TranslationTest)
#include "test_translation.moc"
