#include "test_login_user.h"

#include "loopback_daemon.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantelo::test {

namespace {

/// Holds the lock that lets one test process at a time change the user database: useradd,
/// chpasswd and userdel refuse at once, rather than wait, while another holds its locks.
class UserDatabaseLock {
public:
  UserDatabaseLock()
      : Descriptor(open("/run/lock/vantelo-test-users.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (Descriptor >= 0) {
      flock(Descriptor, LOCK_EX);
    }
  }
  ~UserDatabaseLock() {
    if (Descriptor >= 0) {
      close(Descriptor); // releases the lock
    }
  }
  UserDatabaseLock(const UserDatabaseLock&) = delete;
  UserDatabaseLock& operator=(const UserDatabaseLock&) = delete;

private:
  int Descriptor;
};

/// "vantelo-ftp-<pid>-<n>": unique among the fixtures of every test process running at once.
QString uniqueUserName() {
  static int made = 0;
  return QStringLiteral("vantelo-ftp-%1-%2").arg(getpid()).arg(++made);
}

} // namespace

TestLoginUser::TestLoginUser() : Name(uniqueUserName()) {
  if (geteuid() != 0 || !Scratch.isValid()) {
    return;
  }
  // The servers change to the user before they read its home.
  QFile::setPermissions(Scratch.path(), QFile::permissions(Scratch.path()) | QFile::ExeOther |
                                            QFile::ReadOther | QFile::ExeGroup);
  QDir().mkpath(home());
  const UserDatabaseLock lock;
  // One left over by an interrupted run of a process with the same ID is replaced.
  if (getpwnam(Name.toLatin1().constData()) != nullptr) {
    runTool(QStringLiteral("userdel"), {Name});
  }
  if (!runTool(QStringLiteral("useradd"),
               {QStringLiteral("--home-dir"), home(), QStringLiteral("--no-create-home"),
                QStringLiteral("--shell"), QStringLiteral("/bin/sh"), Name})) {
    return;
  }
  Added = true;
  Password = QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral("Aa1");
  Created =
      runTool(QStringLiteral("chpasswd"), {}, (Name + QLatin1Char(':') + Password).toUtf8()) &&
      runTool(QStringLiteral("chown"), {Name, home()});
}

TestLoginUser::~TestLoginUser() {
  if (Added) {
    const UserDatabaseLock lock;
    // A server's session may still be ending as the user.
    runTool(QStringLiteral("userdel"), {QStringLiteral("--force"), Name});
  }
}

} // namespace vantelo::test
