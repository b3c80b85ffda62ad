#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace vantelo {

/// What the program was asked to do on its command line.
enum class CommandAction {
  RunStation,  ///< the station itself (the default)
  Snapshot,    ///< one picture with the configured camera, then exit
  PrintConfig, ///< the settings file's path and the effective settings, then exit
  Timelapse,   ///< the film of one day of the archive, then exit
  SetWebPassword, ///< a web user's password read and its hash written, then exit
  Help,
  Version,
  UsageError ///< an unknown option or a missing argument: nothing is started
};

struct CommandLine {
  CommandAction action = CommandAction::RunStation;
  /// Absolute path of the settings file: `--config FILE`, or the user's default store.
  QString configFile;
  /// No window and no tray; status lines to standard error.
  bool headless = false;
  /// Debug lines from the start, as if the debug window had been opened.
  bool debug = false;
  /// The day whose film --timelapse makes.
  QDate timelapseDay;
  /// The web user whose password --set-web-password sets.
  QString webUserName;
  /// What was wrong with the command line (UsageError only).
  QString error;
};

/// Reads the program's arguments (the first is the program itself). Needs no application object,
/// so the platform can be chosen from the result before the application starts.
CommandLine ParseCommandLine(const QStringList& arguments);

/// The usage text of --help and of a usage error. Needs a QCoreApplication for the program name.
[[nodiscard]] QString UsageText();

/// The text of --version: the program's and Korrin32's version.
[[nodiscard]] QString VersionText();

} // namespace vantelo
