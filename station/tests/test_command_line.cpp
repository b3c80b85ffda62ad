// The command line: what each argument list asks for, and the usage errors that start nothing.
#include "station/command_line.h"

#include <QDir>
#include <QtTest>

using namespace vantelo;

class CommandLineTest : public QObject {
  Q_OBJECT

private slots:
  void actions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("configFile"); // empty: the user's default store

    // The action travels as an int, so the enum needs no registration with Qt's meta-type system
    // to serve as a test column.
    const auto row = [](const char* name, const QStringList& arguments, CommandAction action,
                        bool headless, const QString& config) {
      QTest::newRow(name) << arguments << static_cast<int>(action) << headless << config;
    };
    row("nothing runs the station", {}, CommandAction::RunStation, false, {});
    row("headless", {"--headless"}, CommandAction::RunStation, true, {});
    // A relative file is resolved against the current directory, so the expected path is built
    // from it as well.
    row("config made absolute", {"--config", "garden.ini"}, CommandAction::RunStation, false,
        QDir::current().absoluteFilePath(QStringLiteral("garden.ini")));
    row("config with =", {"--config=/srv/a.ini", "--headless"}, CommandAction::RunStation, true,
        "/srv/a.ini");
    row("snapshot on a config", {"-c", "/srv/b.ini", "--snapshot"}, CommandAction::Snapshot, false,
        "/srv/b.ini");
    row("print-config", {"--print-config"}, CommandAction::PrintConfig, false, {});
    // Help wins although --snapshot comes first, so the order of the arguments does not decide.
    row("help wins over the rest", {"--snapshot", "--help"}, CommandAction::Help, false, {});
    row("version", {"--version"}, CommandAction::Version, false, {});
    row("unknown option", {"--bogus"}, CommandAction::UsageError, false, {});
    row("config without its file", {"--config"}, CommandAction::UsageError, false, {});
    // An empty value after the equals sign is an error, not a request for the default store.
    row("config with an empty file", {"--config="}, CommandAction::UsageError, false, {});
    row("a stray argument", {"station.ini"}, CommandAction::UsageError, false, {});
    row("a day's film", {"--timelapse", "2026-03-14"}, CommandAction::Timelapse, false, {});
    // The text has the form of a date, but February 2026 has 28 days, so the form alone is not
    // enough.
    row("a film of no date", {"--timelapse", "2026-02-30"}, CommandAction::UsageError, false, {});
    row("a film of no day", {"--timelapse"}, CommandAction::UsageError, false, {});
  }

  void actions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(bool, headless);
    QFETCH(QString, configFile);

    // The program's name goes first, as in a real argument list, which is why the row "nothing
    // runs the station" still passes one element.
    const CommandLine command = ParseCommandLine(QStringList{"vantelo"} + arguments);
    QCOMPARE(static_cast<int>(command.action), action);
    // An error must carry a message. The headless and config columns of such rows are not checked,
    // so their values there mean nothing.
    if (command.action == CommandAction::UsageError) {
      QVERIFY(!command.error.isEmpty());
      return;
    }
    QCOMPARE(command.headless, headless);
    if (configFile.isEmpty()) {
      // Just the ending is compared, because the directory before it depends on the user running
      // the test.
      QVERIFY(command.configFile.endsWith(QStringLiteral("/Palomir/Vantelo.ini")));
    } else {
      QCOMPARE(command.configFile, configFile);
    }
  }

  void timelapseNamesItsDay() {
    const CommandLine command =
        ParseCommandLine({"vantelo", "--config", "/srv/a.ini", "--timelapse", "2026-03-14"});
    // The day and the config file are both checked, so neither option may swallow the other's
    // value.
    QCOMPARE(command.timelapseDay, QDate(2026, 3, 14));
    QCOMPARE(command.configFile, QStringLiteral("/srv/a.ini"));
  }

  void versionNamesBothVersions() {
    const QString text = VersionText();
    // Only the major numbers are fixed, so a new minor version of either leaves the test valid.
    // The newline in the second check puts the library's version at the start of its own line.
    QVERIFY(text.startsWith(QStringLiteral("vantelo 2.")));
    QVERIFY(text.contains(QStringLiteral("\nKorrin32 2.")));
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
