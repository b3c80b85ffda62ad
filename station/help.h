#pragma once

#include <QString>

namespace vantelo {

class Shell;
struct StationContext;

/// The maker's help page that the Help menu's web item opens (set when the program is built).
[[nodiscard]] QString MakerHelpPage();

/// The station's help: an HTML page beside the program or in its install's share/vantelo.
[[nodiscard]] QString HelpFilePath(const StationContext& ctx);

/// Asks the shell to open a web address or a file; an empty text does nothing.
void OpenDocument(Shell& shell, const QString& text);

} // namespace vantelo
