#pragma once

#include <QString>

namespace vantelo {

struct OptionsForm;
struct Settings;

/// Opening: the Web tab shows TLS, the certificate and key files and the names of the users;
/// the password box stays empty, since the settings hold only hashes.
void FillWebOptions(const Settings& settings, OptionsForm& form);

/// What Apply refuses on the Web tab: a password for a name that cannot be a user's; empty
/// when it takes the tab.
QString WebOptionsRefusal(const OptionsForm& form);

/// Apply: TLS and the files become the [Web] settings; a password typed for a user becomes that
/// user's entry in Users as its hash, replacing an older one. The web server takes them when it
/// is next started.
void TakeOverWebOptions(const OptionsForm& form, Settings& settings);

} // namespace vantelo
