#pragma once

namespace vantelo {

/// Combo boxes as a screen reader meets them, for every QComboBox of the program from the first
/// call on: named by what they choose (their accessible name, else the label they are the buddy
/// of), with the item shown as their value. Qt's own combo boxes on Linux take the item shown as
/// their name too, so a reader announces "FTP" where the user looks for "Protocol".
void InstallAccessibleComboBoxes();

} // namespace vantelo
