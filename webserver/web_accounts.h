#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The web server's accounts as the Users setting names them: entries "name:hash" separated by
// blanks, each hash a password hash (password_hash.h). Nothing here ever holds a password.

namespace vantelo {

struct WebAccount {
  QByteArray name;
  QByteArray hash;
};

struct WebAccounts {
  std::vector<WebAccount> accounts;
  /// What is wrong with the text, naming the entry (never its hash); empty when it is sound.
  QString error;
};

/// The accounts of a Users text. A name is at least one byte without ":", blanks or control
/// characters; a name given twice, a missing ":" or a hash that is no password hash is an error.
WebAccounts parseWebUsers(const QString& users);

/// The Users text with `name`'s entry set to `hash`: replaced where it stood, else appended.
QString withWebUser(const QString& users, const QByteArray& name, const QByteArray& hash);

/// The Users text without `name`'s entry; the others keep their order.
QString withoutWebUser(const QString& users, const QByteArray& name);

/// Whether `name` can be an account's name.
bool isWebUserName(const QByteArray& name);

} // namespace vantelo
