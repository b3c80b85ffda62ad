// The program vantelo as a process: a second start exits at once with status 0 and leaves the
// first alone; SIGTERM ends the first like File Exit, with its settings saved and a JPEG written.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class ProgramTest : public QObject {
  Q_OBJECT

private slots:
  void singleInstanceAndStopSignal() {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("config/Palomir"));
    QDir(root.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString image = root.filePath(QStringLiteral("tarnix.jpg"));
    const QString store = root.filePath(QStringLiteral("config/Palomir/Vantelo.ini"));
    QFile ini(store);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\nAutoStart=True\nSoundSetting=0\nCaptureRate=1\n"
                             "TargetDirectoryOfImage=%1\n")
                  .arg(image)
                  .toUtf8());
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KORRIN32_DRIVERS"), QStringLiteral("virtual:rgb24-160x120"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VANTELO_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    // The first capture happens on the first tick after the splash.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(image), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VANTELO_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(ini.readAll());
    QVERIFY(saved.contains(QStringLiteral("CaptureQuality=25"))); // written by the shutdown save
    QVERIFY(saved.contains(QStringLiteral("CaptureRate=1")));
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "test_program.moc"
