// The program vantelo as a process: a second start exits at once with status 0 and leaves the
// first alone; SIGTERM ends the first like File Exit, with its settings saved and a JPEG written;
// a SIGTERM during the splash ends the program once its start-up is over.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

/// A private settings store and runtime directory for one station on a virtual camera.
struct ProgramHome {
  ProgramHome() {
    QDir(root.path()).mkpath(QStringLiteral("config/Palomir"));
    QDir(root.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile ini(store);
    if (ini.open(QIODevice::WriteOnly)) {
      ini.write(QStringLiteral("[Settings]\nAutoStart=True\nSoundSetting=0\nCaptureRate=1\n"
                               "TargetDirectoryOfImage=%1\n")
                    .arg(image)
                    .toUtf8());
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KORRIN32_DRIVERS"), QStringLiteral("virtual:rgb24-160x120"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  void start(QProcess& process) const {
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VANTELO_PROGRAM), {});
  }

  QString saved() const {
    QFile ini(store);
    return ini.open(QIODevice::ReadOnly) ? QString::fromUtf8(ini.readAll()) : QString();
  }

  QTemporaryDir root;
  QString image = root.filePath(QStringLiteral("tarnix.jpg"));
  QString store = root.filePath(QStringLiteral("config/Palomir/Vantelo.ini"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

/// True once the process has its own SIGTERM handler in place (signal 15 in its caught mask).
bool CatchesSigterm(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return false;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      bool ok = false;
      const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (mask & (1ULL << (SIGTERM - 1))) != 0;
    }
  }
  return false;
}

/// Sends SIGTERM and expects the end File Exit gives: status 0 and the shutdown's save in the
/// store (the seeded store has no CaptureQuality, so only that save can have written it).
void StopAndExpectSettingsSaved(QProcess& station, const ProgramHome& home) {
  ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
  QVERIFY(station.waitForFinished(20000));
  QCOMPARE(station.exitStatus(), QProcess::NormalExit);
  QCOMPARE(station.exitCode(), 0);
  const QString saved = home.saved();
  QVERIFY(saved.contains(QStringLiteral("CaptureQuality=25")));
  QVERIFY(saved.contains(QStringLiteral("CaptureRate=1")));
}

} // namespace

class ProgramTest : public QObject {
  Q_OBJECT

private slots:
  void singleInstanceAndStopSignal() {
    ProgramHome home;
    QProcess first;
    home.start(first);
    QVERIFY(first.waitForStarted());
    // The first capture happens on the first tick after the splash.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.image), 20000);

    QProcess second;
    home.start(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    StopAndExpectSettingsSaved(first, home);
  }

  // The handler is in place before the start-up, whose 5 s splash is where the stop arrives.
  void stopSignalDuringTheSplashEndsTheProgramAfterTheStartUp() {
    ProgramHome home;
    QProcess station;
    home.start(station);
    QVERIFY(station.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(station.processId()), 10000);
    StopAndExpectSettingsSaved(station, home);
    if (QTest::currentTestFailed()) {
      return;
    }
    QVERIFY(!QFile::exists(home.image)); // the cycle never ran
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "test_program.moc"
