/*
 * Carries out the command-line actions that need no station and picks the Qt platform for the
 * others. IsConsoleAction tells whether RunConsoleAction is the one to call; its result is the
 * program's exit code, and the film and password actions return the code of their own functions.
 */
#include "station/console_actions.h"

#include "settings/ini_settings_store.h"
#include "station/command_line.h"
#include "station/print_config.h"
#include "station/timelapse_command.h"
#include "station/web_password_command.h"

#include <QFileInfo>

#include <cstdio>

namespace vantelo {

namespace {

// fputs takes the text as it is, so percent signs in a path or setting are not read as a format.
void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

} // namespace

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  return arguments;
}

// A new CommandAction counts as a console action unless it is excluded here, and then needs its
// own case below, or it does nothing and returns 0.
bool IsConsoleAction(const CommandLine& command) {
  return command.action != CommandAction::RunStation && command.action != CommandAction::Snapshot;
}

int RunConsoleAction(const CommandLine& command) {
  switch (command.action) {
  case CommandAction::Help:
    Print(stdout, UsageText());
    return 0;
  case CommandAction::Version:
    Print(stdout, VersionText());
    return 0;
  case CommandAction::PrintConfig: {
    const IniSettingsStore store(command.configFile);
    const char* presence =
        QFileInfo::exists(command.configFile) ? "" : " (not present: the defaults are in effect)";
    Print(stdout,
          QStringLiteral("Settings file: %1%2\n").arg(command.configFile, QLatin1String(presence)) +
              EffectiveSettingsText(store));
    return 0;
  }
  case CommandAction::Timelapse:
    return MakeFilmOfDay(command);
  case CommandAction::SetWebPassword:
    return SetWebPassword(command);
  case CommandAction::UsageError:
    // Both texts go in through one arg() call, so a "%2" typed by the user within the error stays
    // as typed.
    Print(stderr, QStringLiteral("vantelo: %1\n\n%2").arg(command.error, UsageText()));
    return 2;
  case CommandAction::RunStation:
  case CommandAction::Snapshot:
    break;
  }
  return 0;
}

void ChoosePlatform(const CommandLine& command) {
  // A variable that is set but empty counts as not set.
  const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") &&
                         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  if (command.headless || command.action == CommandAction::Snapshot || noDisplay) {
    // This replaces a platform the user named when --headless or --snapshot is given; without a
    // display, a named platform is kept.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

} // namespace vantelo
