// The program vantelo as a process: a second start exits at once with status 3, says why, and
// leaves the first alone; SIGTERM ends the first like File Exit, with its settings saved and a JPEG
// written; a SIGTERM during the splash ends the program once its start-up is over. Its command
// line: usage errors start nothing, --print-config masks the passwords, stations on two settings
// files run side by side, --snapshot writes one picture; headless, it tells systemd it is ready,
// beats the watchdog and says it stops, and writes its lines with the journal's levels.
#include "station/tests/free_web_port.h"
#include "station/tests/notify_socket.h"
#include "webserver/tests/slow_reader.h"

#include "ostrel32.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <deque>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

/// A private settings store and runtime directory for one station on a virtual camera.
struct ProgramHome {
  /// @param moreSettings further lines of the "Settings" section.
  explicit ProgramHome(const QString& moreSettings = {}) {
    QDir(root.path()).mkpath(QStringLiteral("config/Palomir"));
    QDir(root.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile ini(store);
    if (ini.open(QIODevice::WriteOnly)) {
      ini.write(QStringLiteral("[Settings]\nAutoStart=True\nSoundSetting=0\nCaptureRate=1\n"
                               "TargetDirectoryOfImage=%1\n%2")
                    .arg(image, moreSettings)
                    .toUtf8());
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("KORRIN32_DRIVERS"), QStringLiteral("virtual:rgb24-160x120"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  void start(QProcess& process, const QStringList& arguments = {}) const {
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VANTELO_PROGRAM), arguments);
  }

  /// Runs the program to its end and gives its exit code.
  int run(QProcess& process, const QStringList& arguments) const {
    start(process, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
               ? process.exitCode()
               : -1;
  }

  /// Adds lines to the seeded store.
  void append(const QString& lines) const {
    QFile ini(store);
    if (ini.open(QIODevice::Append)) {
      ini.write(lines.toUtf8());
    }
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

bool Accepts(quint16 port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, port);
  return probe.waitForConnected(1000);
}

/// Each picture is written to a new file renamed over the old one, so its inode tells them apart.
ino_t InodeOf(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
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
    QCOMPARE(second.exitCode(), 3);
    // Standard error is a pipe here, as under the journal: the line carries the error level.
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.startsWith(QStringLiteral("<3>Another station is running on the settings file ") +
                             home.store),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("/run/vantelo-")) &&
                 said.contains(QStringLiteral(".lock")),
             qPrintable(said));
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

  // Web clients that ask for a large file in the picture directory and never read hold nothing
  // of the station: a response whose client does not read waits without holding the capture
  // tick that happened to start it, so the pictures keep coming.
  void picturesKeepTheirPaceWhileClientsHoldTheWebServer() {
    const quint16 port = vantelo::test::FreeWebPort();
    QVERIFY(port != 0);
    ProgramHome home(QStringLiteral("WebServer=True\nWebServerPort=%1\n").arg(port));
    QFile big(home.root.filePath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    constexpr qsizetype kBig = qsizetype{20} * 1024 * 1024;
    QVERIFY(big.write(QByteArray(kBig, 'v')) == kBig);
    big.close();
    QProcess station;
    home.start(station);
    QVERIFY(station.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.image), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Accepts(port), 10000);

    // A new client every 10 ms, each dropped after 3 s: about 300 are open at any time, and
    // some always arrive while a tick processes events.
    struct Client {
      QDeadlineTimer until;
      std::unique_ptr<vantelo::test::SlowReader> reader;
    };
    std::deque<Client> clients;
    int pictures = 0;
    qint64 longestGap = 0;
    ino_t last = InodeOf(home.image);
    QElapsedTimer window;
    QElapsedTimer sincePicture;
    window.start();
    sincePicture.start();
    for (int i = 0; window.elapsed() < 20000; ++i) {
      while (!clients.empty() && clients.front().until.hasExpired()) {
        clients.pop_front();
      }
      clients.push_back(
          {QDeadlineTimer(3000), std::make_unique<vantelo::test::SlowReader>(
                                     port, "GET /big.bin HTTP/1.0\r\n\r\n",
                                     i % 2 == 0 ? vantelo::test::SlowReader::kFirstAddress
                                                : vantelo::test::SlowReader::kSecondAddress)});
      QTest::qWait(10);
      const ino_t now = InodeOf(home.image);
      if (now != 0 && now != last) {
        last = now;
        ++pictures;
        longestGap = std::max(longestGap, sincePicture.restart());
      }
    }
    longestGap = std::max(longestGap, sincePicture.elapsed());
    clients.clear();
    // One picture a second or two; a tick held by the clients would leave a gap of many.
    QVERIFY2(pictures >= 8, qPrintable(QString::number(pictures)));
    QVERIFY2(longestGap < 5000, qPrintable(QString::number(longestGap)));
    StopAndExpectSettingsSaved(station, home);
  }

  void usageErrorsStartNothingAndWriteNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("missing file") << QStringList{"--headless", "--config"} << "Missing value";
  }

  void usageErrorsStartNothingAndWriteNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    ProgramHome home;
    const QString seeded = home.saved();
    QProcess station;
    QCOMPARE(home.run(station, arguments), 2);
    const QString errors = QString::fromLocal8Bit(station.readAllStandardError());
    QVERIFY2(errors.contains(reason) && errors.contains(QStringLiteral("--config <FILE>")),
             qPrintable(errors));
    QVERIFY(station.readAllStandardOutput().isEmpty());
    QCOMPARE(home.saved(), seeded);
    QVERIFY(!QFile::exists(home.image));
  }

  void timelapseMakesTheFilmOfADayAtOnce() {
    ProgramHome home;
    const QString archive = home.root.filePath(QStringLiteral("archive"));
    home.append(QStringLiteral("[Picture]\nArchiveDirectory=%1\nTimelapseFps=10\n").arg(archive));
    QVERIFY(QDir().mkpath(archive + QStringLiteral("/2026-03-14")));
    std::vector<unsigned char> bgr(size_t{64} * 48 * 3);
    for (int second = 0; second < 20; ++second) {
      std::fill(bgr.begin(), bgr.end(), static_cast<unsigned char>(second * 10));
      const QString picture =
          archive + QStringLiteral("/2026-03-14/1200%1.jpg").arg(second, 2, 10, QLatin1Char('0'));
      QCOMPARE(CompressImageToJPEG(bgr.data(), 64, 48, 80, QFile::encodeName(picture).constData()),
               OSTREL32_OK);
    }
    QProcess film;
    QCOMPARE(home.run(film, {"--timelapse", "2026-03-14"}), 0);
    const QString summary = QString::fromLocal8Bit(film.readAllStandardOutput());
    QVERIFY2(summary.startsWith(QStringLiteral("%1/2026-03-14.mp4: 20 frames of 64 x 48, 2.0 s at "
                                               "10 fps, 0 pictures skipped, ")
                                    .arg(archive)),
             qPrintable(summary));
    QVERIFY(film.readAllStandardError().isEmpty()); // no bar where nobody watches
    QVERIFY(QFileInfo(archive + QStringLiteral("/2026-03-14.mp4")).size() > 0);

    // On a terminal (script(1) gives it one), a bar that ends full.
    QProcess watched;
    watched.setProcessEnvironment(home.env);
    watched.start(QStringLiteral("script"),
                  {QStringLiteral("-qec"),
                   QStringLiteral("%1 --timelapse 2026-03-14").arg(QStringLiteral(VANTELO_PROGRAM)),
                   QStringLiteral("/dev/null")});
    QVERIFY(watched.waitForFinished(20000));
    const QString screen = QString::fromLocal8Bit(watched.readAllStandardOutput());
    QVERIFY2(screen.contains(QStringLiteral("\r[%1] 20/20 pictures").arg(QString(40, '#'))),
             qPrintable(screen));
    QCOMPARE(watched.exitCode(), 0);

    QProcess noPictures;
    QCOMPARE(home.run(noPictures, {"--timelapse", "2026-03-15"}), 1);
    QCOMPARE(QString::fromLocal8Bit(noPictures.readAllStandardError()),
             QStringLiteral("vantelo: no film of 2026-03-15: no pictures\n"));
  }

  void printConfigShowsTheSettingsInEffectWithPasswordsMasked() {
    ProgramHome home;
    home.append(QStringLiteral("[FTP Options]\nFTPPassword=s3cret-ftp\n"));
    const QString seeded = home.saved();
    QProcess station;
    QCOMPARE(home.run(station, {"--print-config"}), 0);
    const QString text = QString::fromLocal8Bit(station.readAllStandardOutput());
    QVERIFY2(text.startsWith(QStringLiteral("Settings file: %1\n").arg(home.store)),
             qPrintable(text));
    for (const char* line : {"\nCaptureRate=1\n", "\nCaptureQuality=25\n",
                             "\nFTPPassword=********\n", "\nRASPassword=********\n"}) {
      QVERIFY2(text.contains(QLatin1String(line)), line);
    }
    QVERIFY(!text.contains(QStringLiteral("s3cret-ftp")));
    QCOMPARE(home.saved(), seeded);
  }

  void headlessStationTellsSystemdAndWritesJournalLines() {
    ProgramHome home;
    const quint16 port = vantelo::test::FreeWebPort();
    // A password that is also a word of a debug line shows the masking at work.
    home.append(
        QStringLiteral("WebServer=True\nWebServerPort=%1\n[FTP Options]\nFTPPassword=Specs\n")
            .arg(port));
    vantelo::test::NotifySocket systemd(
        QFile::encodeName(home.root.filePath(QStringLiteral("notify"))));
    QVERIFY(systemd.bound());
    home.env.insert(QStringLiteral("NOTIFY_SOCKET"), home.root.filePath(QStringLiteral("notify")));
    home.env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    QProcess station;
    home.start(station, {"--headless", "--debug"});
    QVERIFY(station.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(systemd.got("READY=1"), 20000);
    // Ready means serving: the web server already listens.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(2000));
    client.abort();
    QTRY_VERIFY_WITH_TIMEOUT(systemd.got("WATCHDOG=1"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.image), 10000);

    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    QVERIFY(station.waitForFinished(20000));
    QCOMPARE(station.exitCode(), 0);
    QVERIFY(systemd.got("STOPPING=1"));

    const QString errors = QString::fromUtf8(station.readAllStandardError());
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines) {
      QVERIFY2(QRegularExpression(QStringLiteral("^<[3467]>")).match(line).hasMatch(),
               qPrintable(line));
    }
    QVERIFY2(lines.contains(QStringLiteral("<6>Writing captured image to disk...")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("<7>Image ********: H:120 W:160")), qPrintable(errors));
    QVERIFY(!errors.contains(QStringLiteral("Specs")));
  }

  // A service manager learns from the exit status alone that the settings were lost.
  void refusedSaveAtShutdownEndsWithAFailure() {
    ProgramHome home;
    QProcess station;
    home.start(station, {"--headless"});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.image), 20000);
    QVERIFY(CatchesSigterm(station.processId()));
    QVERIFY(QFile::setPermissions(home.store, QFile::ReadOwner));
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    QVERIFY(station.waitForFinished(20000));
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), 1);
    const QString errors = QString::fromUtf8(station.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("\n<3>Settings not saved: ")), qPrintable(errors));
    QVERIFY(!home.saved().contains(QStringLiteral("CaptureQuality")));
  }

  void stationsOnTwoSettingsFilesRunSideBySideAndSnapshotsNeedTheirOwn() {
    ProgramHome home;
    const QString otherImage = home.root.filePath(QStringLiteral("other.jpg"));
    const QString otherStore = home.root.filePath(QStringLiteral("other.ini"));
    const auto seed = [](const QString& path, const QString& picture) {
      QFile ini(path);
      QVERIFY(ini.open(QIODevice::WriteOnly));
      ini.write(QStringLiteral("[Settings]\nSoundSetting=0\nAutoStart=True\nCaptureRate=1\n"
                               "TargetDirectoryOfImage=%1\n")
                    .arg(picture)
                    .toUtf8());
    };
    seed(otherStore, otherImage);
    QProcess first;
    QProcess second;
    home.start(first, {"--headless"});
    home.start(second, {"--headless", "--config", otherStore});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.image) && QFile::exists(otherImage), 20000);

    QProcess again;
    QCOMPARE(home.run(again, {"--headless", "--config", otherStore}), 3);
    QCOMPARE(second.state(), QProcess::Running);

    QProcess besideRunning;
    QCOMPARE(home.run(besideRunning, {"--snapshot"}), 1);
    QVERIFY(QString::fromUtf8(besideRunning.readAllStandardError())
                .contains(QStringLiteral("needs a settings file of its own")));

    const QString snapshotImage = home.root.filePath(QStringLiteral("snapshot.jpg"));
    const QString snapshotStore = home.root.filePath(QStringLiteral("snapshot.ini"));
    seed(snapshotStore, snapshotImage);
    QFile seeded(snapshotStore);
    QVERIFY(seeded.open(QIODevice::ReadOnly));
    const QByteArray seededText = seeded.readAll();
    seeded.close();
    QProcess snapshot;
    QCOMPARE(home.run(snapshot, {"--snapshot", "--config", snapshotStore}), 0);
    QFile picture(snapshotImage);
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.read(2), QByteArray("\xFF\xD8"));
    QVERIFY(seeded.open(QIODevice::ReadOnly));
    QCOMPARE(seeded.readAll(), seededText); // a snapshot saves no settings

    StopAndExpectSettingsSaved(first, home);
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "test_program.moc"
