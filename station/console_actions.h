#pragma once

#include <QStringList>

namespace vantelo {

struct CommandLine;

/// The program's arguments as texts.
QStringList ArgumentsOf(int argc, char** argv);

/// True for what the program does without starting a station: help, version, the settings in
/// effect, a day's film, and the usage after a bad command line.
[[nodiscard]] bool IsConsoleAction(const CommandLine& command);

/// Runs such an action (a QCoreApplication exists) and returns the exit code: 0, 1 when a film
/// could not be made, or 2 after a usage error, whose usage goes to standard error.
[[nodiscard]] int RunConsoleAction(const CommandLine& command);

/// Chooses the offscreen platform, before the application starts, for a station without a
/// window: --headless, --snapshot, or no display to show one on and no platform named.
void ChoosePlatform(const CommandLine& command);

} // namespace vantelo
