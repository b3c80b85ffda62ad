#pragma once

#include <QString>
#include <QStringList>

namespace vantelo {

struct Settings;

/// What stands wherever a password would be shown or logged.
inline constexpr const char* kPasswordMask = "********";

/// True for the keys that hold a password (FTPPassword, RASPassword, the S3 SecretKey, and the
/// web server's Users with their password hashes): what is never shown.
bool IsPasswordKey(const QString& key);

/// The passwords the settings hold, in key order.
QStringList PasswordsOf(const Settings& settings);

} // namespace vantelo
