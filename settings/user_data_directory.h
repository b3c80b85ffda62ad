#pragma once

#include <QString>

namespace vantelo {

/// The user's data directory of the station, `$XDG_DATA_HOME/Vantelo` (`~/.local/share/Vantelo`
/// when that is unset or relative): the default home of the picture and of the switch box's
/// files. Created readable by its owner only when it is missing; an existing one is left as it
/// is. Never the program directory: the web server serves the picture's directory, and the
/// program's own files (or, installed, all of /usr/bin) have no business being served.
QString UserDataDirectory();

} // namespace vantelo
