#pragma once

#include <QString>

namespace vantelo {

struct OptionsForm;
struct Settings;
struct StationContext;

/// Opening: the Web tab shows TLS, the certificate and key files and the list of the users;
/// the password box stays empty, since the settings hold only hashes.
void FillWebOptions(const Settings& settings, OptionsForm& form);

/// What Apply refuses on the Web tab: a password for a name that cannot be a user's; empty
/// when it takes the tab.
QString WebOptionsRefusal(const OptionsForm& form);

/// Remove on the list of users: `name` leaves the users Apply writes. Removing the last one
/// opens the web server to everyone who reaches it, so that is asked first.
void RemoveWebUserClicked(StationContext& ctx, OptionsForm& form, const QString& name);

/// The question asked before the last user is removed.
[[nodiscard]] QString LastWebUserQuestion(const QString& name);

/// Apply: TLS, the files and the users left become the [Web] settings; a password typed for a
/// user becomes that user's entry in Users as its hash, replacing an older one.
void TakeOverWebOptions(const OptionsForm& form, Settings& settings);

/// After Apply: the list shows the users now stored, and the password typed is gone from the
/// form, its hash being kept.
void ShowAppliedWebUsers(const Settings& settings, OptionsForm& form);

} // namespace vantelo
