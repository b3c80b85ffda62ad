#pragma once

namespace vantelo {

struct CommandLine;

/// `--timelapse DAY`: makes the film of the day at once, with the Timelapse settings and the
/// archive of the settings file, in the foreground. A progress bar is drawn on standard error
/// while it is a terminal; the pictures left out and a summary line follow. 0 when the film was
/// made, 1 when not (the reason on standard error).
[[nodiscard]] int MakeFilmOfDay(const CommandLine& command);

} // namespace vantelo
