#pragma once

#include <QString>

namespace vantelo {

class SettingsStore;

/// What --print-config shows after the settings file's path: every setting in effect as the
/// station would load it (defaults for missing keys, values as they convert), section by section
/// in the order the station saves them, with the passwords written as "********". Reads the
/// store only.
[[nodiscard]] QString EffectiveSettingsText(const SettingsStore& store);

} // namespace vantelo
