/*
 * One table pairs each secret key's name with its Settings member, so the name check and the value
 * list cover the same entries.
 */
#include "settings/passwords.h"

#include "settings/settings.h"

namespace vantelo {

namespace {

struct PasswordKey {
  const char* key;
  QString Settings::*member;
};
const PasswordKey kPasswordKeys[] = {
    {"FTPPassword", &Settings::FTPPassword},
    {"RASPassword", &Settings::RASPassword},
    {"SecretKey", &Settings::S3SecretKey},
    // Hashes, not passwords, but what anyone could guess against at leisure.
    {"Users", &Settings::WebUsers},
};

} // namespace

bool IsPasswordKey(const QString& key) {
  for (const PasswordKey& password : kPasswordKeys) {
    // Case is ignored because the INI store matches names that way too: "ftppassword" reaches the
    // same stored value.
    if (key.compare(QLatin1String(password.key), Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

QStringList PasswordsOf(const Settings& settings) {
  QStringList passwords;
  for (const PasswordKey& password : kPasswordKeys) {
    passwords << settings.*password.member;
  }
  return passwords;
}

} // namespace vantelo
