#pragma once

#include <QString>

namespace vantelo {

class DialUpControl;
class SettingsStore;
struct StationContext;

/// The settings' load at start-up with what the station derives from them right after: the link
/// starts equal to LANStatus, and DialUpEntryName names the phonebook entry RASDialUpNumber
/// selects.
void LoadStationSettings(StationContext& ctx, const SettingsStore& store);

/// The name of the phonebook entry whose index is `number` read as a 16-bit whole number, with
/// the blanks at both ends removed; empty when the number does not convert or no entry has it.
[[nodiscard]] QString DialUpEntryName(const QString& number, const DialUpControl& dialup);

/// Saves every setting. A save the store refuses is said once, in the status line and on
/// standard error, and the previous store stays whole. False in that case; a caller that goes on
/// all the same has nothing more to say.
bool SaveStationSettings(StationContext& ctx, SettingsStore& store);

} // namespace vantelo
