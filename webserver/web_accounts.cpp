/*
 * Reads and edits the Users text. Parsing and both edits split it at blanks, and the edits join it
 * again with single spaces. parseWebUsers takes the entries in order and gives either all accounts
 * or the first error with no accounts. The edits check nothing, so a name and hash must be valid
 * before they are handed in: a blank inside either would split the entry in two.
 */
#include "webserver/web_accounts.h"

#include "webserver/password_hash.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantelo {

namespace {

QStringList entriesOf(const QString& users) {
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  return users.split(kBlanks, Qt::SkipEmptyParts);
}

QByteArray nameOf(const QString& entry) {
  // Without a colon indexOf gives -1, and left(-1) is the whole entry, so a bare "anna" can still
  // be replaced or removed by that name.
  return entry.left(entry.indexOf(QLatin1Char(':'))).toUtf8();
}

} // namespace

bool isWebUserName(const QByteArray& name) {
  return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as a signed char, UTF-8 bytes above 0x7f would be negative and pass for control
    // characters.
    return c == ':' || byte <= ' ' || byte == 0x7f;
  });
}

WebAccounts parseWebUsers(const QString& users) {
  WebAccounts parsed;
  int place = 0;
  for (const QString& entry : entriesOf(users)) {
    ++place;
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    const QByteArray name = entry.left(colon).toUtf8();
    const QByteArray hash = colon < 0 ? QByteArray() : entry.mid(colon + 1).toUtf8();
    // An entry without a usable name is told by its place, counted from 1, so its text stays out
    // of the message: in "anna:HASH bob" the second is "entry 2".
    const QString which = isWebUserName(name) && colon > 0
                              ? QStringLiteral("the user %1").arg(QString::fromUtf8(name))
                              : QStringLiteral("entry %1").arg(place);
    if (colon <= 0 || !isWebUserName(name)) {
      parsed.error = QStringLiteral("Users: %1 is not name:hash.").arg(which);
    } else if (!isPasswordHash(hash)) {
      parsed.error = QStringLiteral("Users: %1 has no password hash this station can check; set "
                                    "it with vantelo --set-web-password %2.")
                         .arg(which, QString::fromUtf8(name));
    } else if (std::any_of(parsed.accounts.begin(), parsed.accounts.end(),
                           [&name](const WebAccount& account) { return account.name == name; })) {
      parsed.error = QStringLiteral("Users: %1 is named twice.").arg(which);
    } else {
      parsed.accounts.push_back({name, hash});
      continue;
    }
    parsed.accounts.clear();
    return parsed;
  }
  return parsed;
}

QString withWebUser(const QString& users, const QByteArray& name, const QByteArray& hash) {
  const QString entry = QString::fromUtf8(name + ':' + hash);
  QStringList entries = entriesOf(users);
  const auto same = std::find_if(entries.begin(), entries.end(),
                                 [&name](const QString& e) { return nameOf(e) == name; });
  if (same != entries.end()) {
    *same = entry;
  } else {
    entries.append(entry);
  }
  return entries.join(QLatin1Char(' '));
}

QString withoutWebUser(const QString& users, const QByteArray& name) {
  QStringList entries = entriesOf(users);
  entries.removeIf([&name](const QString& e) { return nameOf(e) == name; });
  return entries.join(QLatin1Char(' '));
}

} // namespace vantelo
