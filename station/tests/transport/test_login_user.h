#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vantelo::test {

/// A local user for servers that log users on through the system (vsftpd, sshd): created with a
/// name no other fixture uses (this process's ID and a count), a random password and a home
/// directory of its own, removed again at the end. Only root can create one; elsewhere
/// `created()` is false and the tests that need it skip.
class TestLoginUser {
public:
  TestLoginUser();
  ~TestLoginUser();
  TestLoginUser(const TestLoginUser&) = delete;
  TestLoginUser& operator=(const TestLoginUser&) = delete;

  bool created() const { return Created; }
  const QString& name() const { return Name; }
  const QString& password() const { return Password; }
  /// The user's home: its FTP login directory and its SFTP "~".
  QString home() const { return Scratch.filePath(QStringLiteral("home")); }
  QString homeFile(const QString& name) const { return home() + QLatin1Char('/') + name; }

private:
  QTemporaryDir Scratch;
  QString Name;
  QString Password;
  bool Added = false;
  bool Created = false;
};

} // namespace vantelo::test
