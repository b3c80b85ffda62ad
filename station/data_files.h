#pragma once

#include <QString>

namespace vantelo {

/// The path of one of the program's read-only files (camera.wav, the help page): beside the
/// program in the build tree, or in `share/vantelo` of the tree it is installed in
/// (`<prefix>/bin/vantelo` finds `<prefix>/share/vantelo/`). The file beside the program wins;
/// when neither exists the path beside the program is given, so a report names that one.
[[nodiscard]] QString DataFilePath(const QString& programDirectory, const QString& name);

} // namespace vantelo
