#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Passwords of the web server's accounts are kept only as scrypt hashes, in the text form
// "$scrypt$ln=15,r=8,p=1$SALT$HASH" (salt and hash in base64 without padding), so the settings
// file carries everything needed to check a password and nothing that reveals it.

namespace vantelo {

/// The cost of a new hash: 2^15 rounds with r 8 and p 1, about 32 MB and a few tens of
/// milliseconds.
inline constexpr int kDefaultPasswordLogRounds = 15;

/// A fresh entry for `password` with a random 16-byte salt; `logRounds` lower than the default
/// only where speed matters more than strength (tests). Empty when the system has no randomness.
QByteArray hashPassword(QByteArrayView password, int logRounds = kDefaultPasswordLogRounds);

/// Whether `entry` is a hash this server can check: its form, and a cost within the bounds a
/// check may take (2^10..2^20 rounds, r 1..32, p 1..16), so a settings text cannot make every
/// login take minutes or gigabytes.
[[nodiscard]] bool isPasswordHash(QByteArrayView entry);

/// Whether `password` is the one `entry` was made from; the hashes are compared in constant
/// time. False for an entry that is no password hash.
[[nodiscard]] bool passwordMatches(QByteArrayView password, QByteArrayView entry);

} // namespace vantelo
