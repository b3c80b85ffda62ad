#pragma once

#include <QString>

namespace vantelo {

/// The directory that defaults naming the program directory use: `programDirectory` itself when
/// the station may write there, otherwise the user's data directory `~/.local/share/Vantelo`
/// (`$XDG_DATA_HOME/Vantelo`), created when it is missing.
QString WritableProgramDirectory(const QString& programDirectory);

} // namespace vantelo
