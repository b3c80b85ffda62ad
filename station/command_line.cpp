/*
 * Turns the program's arguments into one CommandLine and supplies the usage and version texts.
 * Parsing and usage both fill a new QCommandLineParser from the same Options, so the help lists
 * the options the parser accepts. ParseCommandLine checks the arguments step by step and returns
 * at the first fault with UsageError and a message; only when they all pass does it pick the
 * action.
 */
#include "station/command_line.h"

#include "korrin32.h"
#include "settings/ini_settings_store.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <dlfcn.h>

namespace vantelo {

namespace {

/// The station's options. The parser is built afresh for each use, since QCommandLineParser
/// keeps the state of its last parse.
struct Options {
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Shows this help and exits.")};
  QCommandLineOption version{
      {QStringLiteral("v"), QStringLiteral("version")},
      QStringLiteral("Shows the program's and Korrin32's version and exits.")};
  // The last argument, FILE, is the value name: it makes the option take a value, so a --config
  // that ends the line without one is a parse error. The options for DAY and NAME work the same
  // way.
  QCommandLineOption config{
      {QStringLiteral("c"), QStringLiteral("config")},
      QStringLiteral("Uses FILE as the settings file (default: %1). One station runs per settings "
                     "file.")
          .arg(IniSettingsStore::filePathFor(QString::fromLatin1(kSettingsAppName))),
      QStringLiteral("FILE")};
  QCommandLineOption headless{
      QStringLiteral("headless"),
      QStringLiteral("Runs without a window and without a tray icon; status lines go to standard "
                     "error.")};
  QCommandLineOption debug{QStringLiteral("debug"),
                           QStringLiteral("Writes the debug window's lines from the start.")};
  QCommandLineOption printConfig{
      QStringLiteral("print-config"),
      QStringLiteral("Prints the settings file's path and the settings in effect (passwords "
                     "masked) and exits.")};
  QCommandLineOption snapshot{
      QStringLiteral("snapshot"),
      QStringLiteral("Takes one picture with the configured camera, writes it and exits.")};
  QCommandLineOption timelapse{
      QStringLiteral("timelapse"),
      QStringLiteral("Makes the time-lapse film of DAY (YYYY-MM-DD) from the archive's pictures "
                     "and exits."),
      QStringLiteral("DAY")};
  QCommandLineOption setWebPassword{
      QStringLiteral("set-web-password"),
      QStringLiteral("Reads a password for the web user NAME from the terminal (or one line of "
                     "standard input), writes its hash into [Web] Users of the settings file and "
                     "exits."),
      QStringLiteral("NAME")};

  void addTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(
        QStringLiteral("Vantelo, an unattended camera station: it captures a picture at a fixed "
                       "interval, writes it as a JPEG, uploads it by FTP and serves it over "
                       "HTTP."));
    // A new option must be added to this list as well as declared above; otherwise the parser
    // reports it as unknown and isSet() stays false for it.
    parser.addOptions(
        {help, version, config, headless, debug, printConfig, snapshot, timelapse, setWebPassword});
  }
};

/// The version of the Korrin32 the program runs with, from the file name the dynamic linker
/// loaded it from (libkorrin32.so.2.2.4); the version it was built with when that says none.
QString Korrin32Version() {
  // The address of StartServer, a function of the library, leads dladdr to the file that was
  // loaded. canonicalFilePath follows symbolic links, so a short link name such as
  // libkorrin32.so.2 still gives the full number of the file behind it. It returns an empty text
  // for a file that does not exist, which ends in the fallback below.
  Dl_info info = {};
  if (dladdr(reinterpret_cast<void*>(&StartServer), &info) != 0 && info.dli_fname != nullptr) {
    const QString file = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    const qsizetype at = file.lastIndexOf(QStringLiteral(".so."));
    if (at >= 0) {
      // Skips the four characters of ".so.", leaving "2.2.4" of libkorrin32.so.2.2.4.
      return file.mid(at + 4);
    }
  }
  return QStringLiteral(VANTELO_VERSION);
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  const Options options;
  QCommandLineParser parser;
  options.addTo(parser);
  CommandLine command;
  // parse() reports a failure to the caller, where process() would print the message and end the
  // program itself, and would need an application object.
  if (!parser.parse(arguments)) {
    command.action = CommandAction::UsageError;
    command.error = parser.errorText();
    return command;
  }
  // The station takes options only, so a stray word is refused instead of being ignored.
  if (!parser.positionalArguments().isEmpty()) {
    command.action = CommandAction::UsageError;
    command.error =
        QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments()[0]);
    return command;
  }
  const QString config = parser.value(options.config);
  // An empty value, as in --config= or --config "", would otherwise look like a missing option
  // below and silently select the user's default settings file.
  if (parser.isSet(options.config) && config.isEmpty()) {
    command.action = CommandAction::UsageError;
    command.error = QStringLiteral("The settings file named by --config is empty.");
    return command;
  }
  // A relative path is resolved against the current directory now, so a later change of directory
  // cannot make it name another file. The file need not exist.
  command.configFile = config.isEmpty()
                           ? IniSettingsStore::filePathFor(QString::fromLatin1(kSettingsAppName))
                           : QFileInfo(config).absoluteFilePath();
  if (parser.isSet(options.timelapse)) {
    // fromString gives an invalid date for wrong text and for days the calendar lacks, such as
    // 2023-02-30. As this check comes before the action is chosen, a bad day is a usage error even
    // beside --help.
    command.timelapseDay = QDate::fromString(parser.value(options.timelapse), Qt::ISODate);
    if (!command.timelapseDay.isValid()) {
      command.action = CommandAction::UsageError;
      command.error =
          QStringLiteral("The day named by --timelapse is not a date (YYYY-MM-DD): '%1'.")
              .arg(parser.value(options.timelapse));
      return command;
    }
  }
  command.webUserName = parser.value(options.setWebPassword);
  command.headless = parser.isSet(options.headless);
  command.debug = parser.isSet(options.debug);
  // An option that ends the program wins over running it; help and version over the rest.
  const std::pair<const QCommandLineOption*, CommandAction> actions[] = {
      {&options.help, CommandAction::Help},
      {&options.version, CommandAction::Version},
      {&options.printConfig, CommandAction::PrintConfig},
      {&options.timelapse, CommandAction::Timelapse},
      {&options.setWebPassword, CommandAction::SetWebPassword},
      {&options.snapshot, CommandAction::Snapshot},
  };
  // The first option set in table order wins, whatever the order on the command line: --snapshot
  // --print-config prints the settings and takes no picture. With none of them set, the action
  // stays RunStation.
  for (const auto& [option, action] : actions) {
    if (parser.isSet(*option)) {
      command.action = action;
      break;
    }
  }
  return command;
}

QString UsageText() {
  const Options options;
  QCommandLineParser parser;
  options.addTo(parser);
  return parser.helpText();
}

QString VersionText() {
  return QStringLiteral("vantelo %1\nKorrin32 %2\n")
      .arg(QStringLiteral(VANTELO_VERSION), Korrin32Version());
}

} // namespace vantelo
