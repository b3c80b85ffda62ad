#include "test_login_user.h"

#include "loopback_daemon.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <pwd.h>
#include <unistd.h>

namespace vantelo::test {

TestLoginUser::TestLoginUser() {
  if (geteuid() != 0 || !Scratch.isValid()) {
    return;
  }
  // The servers change to the user before they read its home.
  QFile::setPermissions(Scratch.path(), QFile::permissions(Scratch.path()) | QFile::ExeOther |
                                            QFile::ReadOther | QFile::ExeGroup);
  QDir().mkpath(home());
  const QString user = name();
  // One left over by an interrupted run is replaced.
  if (getpwnam(kName) != nullptr) {
    runTool(QStringLiteral("userdel"), {user});
  }
  if (!runTool(QStringLiteral("useradd"),
               {QStringLiteral("--home-dir"), home(), QStringLiteral("--no-create-home"),
                QStringLiteral("--shell"), QStringLiteral("/bin/sh"), user})) {
    return;
  }
  Password = QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral("Aa1");
  Created =
      runTool(QStringLiteral("chpasswd"), {}, (user + QLatin1Char(':') + Password).toUtf8()) &&
      runTool(QStringLiteral("chown"), {user, home()});
}

TestLoginUser::~TestLoginUser() {
  if (Created) {
    runTool(QStringLiteral("userdel"), {name()});
  }
}

} // namespace vantelo::test
