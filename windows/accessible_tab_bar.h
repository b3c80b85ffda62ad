#pragma once

namespace vantelo {

/// Tab bars as a screen reader meets them, for every QTabBar of the program from the first call
/// on: each tab says its name, whether it is the current one (selected) and whether it has the
/// keyboard focus, which only the current tab of a focused bar has. Qt's own tabs report the
/// current tab as focused wherever the focus is, so a reader announces the tab instead of the
/// button the user is on.
void InstallAccessibleTabBars();

} // namespace vantelo
