// Motion on a camera's stream through the station: the library's scene cameras, the picture
// written and archived, the rules of the [Motion] keys and the OnMotion program.
#include "motion_station.h"
#include "options_station.h"
#include "settings/settings.h"
#include "station/capture_cycle.h"
#include "station/motion_command.h"
#include "station/motion_rules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Writes an executable shell script. It is closed before it is run, so the whole body is on disk
// and the file is no longer open for writing. The owner's execute bit is needed because the tests
// start the script by its path. A failed QVERIFY leaves only this helper; the calling test goes
// on.
void writeScript(const QString& path, const QByteArray& body) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n" + body);
  file.close();
  QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

/// What the host's loop sees of the camera's stream over some time.
struct Stream {
  int previewFrames = 0;
  std::int64_t analysedFrames = 0;
};

/// Dispatches the library's due work and updates the watch for `milliseconds`, as the Station
/// does.
Stream watchStream(MotionWatch& watch, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  const std::int64_t analysedBefore = watch.framesAnalysed();
  // Counting starts from the number the library has now, so earlier frames are left out. Each
  // change of the number counts as one preview frame, even if it moved by more than one between
  // two looks; the short wait below keeps that unlikely.
  int32_t last = MIPTVGetFrameNum();
  Stream stream;
  while (clock.elapsed() < milliseconds) {
    MIPTPlatformDispatch();
    watch.update();
    if (const int32_t number = MIPTVGetFrameNum(); number != last) {
      last = number;
      ++stream.previewFrames;
    }
    QTest::qWait(2);
  }
  stream.analysedFrames = watch.framesAnalysed() - analysedBefore;
  return stream;
}

// True once the process has no entry in /proc or is a zombie. A killed process keeps its entry
// until its parent collects it, so waiting for the entry to vanish could wait on a process that no
// longer runs.
bool processGone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) {
    return true;
  }
  const QByteArray fields = stat.readAll();
  // The program's name stands in parentheses and may hold spaces or parentheses itself, so the
  // state is looked for after the last one. In "123 (sleep) Z 1" the 2 skips the parenthesis and
  // the blank and leaves "Z".
  return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

// Goes from plain functions to whole stations: first the splitting of command lines and the motion
// rules, which need no camera, then virtual cameras watched in real time, and last the OnMotion
// program run as a real process. The camera and process tests need the event loop to turn, so they
// wait with QTest's waits, and their limits leave slack for a busy machine.
class TestMotionWatch : public QObject {
  Q_OBJECT

private slots:
  void commandLinesSplitLikeShellWordsAndNothingMore_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("valid");
    const auto row = [](const char* name, const char* line, const QStringList& words,
                        bool valid = true) {
      QTest::newRow(name) << QString::fromUtf8(line) << words << valid;
    };
    row("empty", "  ", {});
    row("blanks", " /usr/bin/notify  -u\tlow ", {"/usr/bin/notify", "-u", "low"});
    row("single quotes", "run 'a \"b\" \\c'", {"run", "a \"b\" \\c"});
    // Inside double quotes a backslash escapes only a quote or another backslash here; before the
    // c it stays, so the word ends in \c.
    row("double quotes", "run \"a \\\"b\\\" \\\\ \\c\"", {"run", "a \"b\" \\ \\c"});
    row("backslash", "run a\\ b\\'c", {"run", "a b'c"});
    row("empty word", "run '' x", {"run", "", "x"});
    row("no expansion", "run $HOME `id` ;rm *", {"run", "$HOME", "`id`", ";rm", "*"});
    // An open quote or a trailing backslash gives no result at all, not the words read so far. The
    // words column is not compared for these two rows.
    row("open quote", "run 'a", {}, false);
    row("trailing backslash", "run a\\", {}, false);
  }
  void commandLinesSplitLikeShellWordsAndNothingMore() {
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    QFETCH(bool, valid);
    const std::optional<QStringList> split = SplitCommandLine(line);
    QCOMPARE(split.has_value(), valid);
    if (valid) {
      QCOMPARE(*split, words);
    }
  }

  void rulesReadTheirKeysAndFallBackToDefaults() {
    Settings settings;
    settings.MotionEnabled = true;
    settings.MotionThreshold = QStringLiteral("0.5");
    settings.MotionPictures = QStringLiteral("Only");
    settings.MotionPublish = QStringLiteral("motion");
    MotionRules rules = ReadMotionRules(settings);
    // The key is a percentage and the rule a fraction: 0.5 becomes 0.005.
    QCOMPARE(rules.threshold, 0.005);
    QVERIFY(rules.picturesOnlyOnMotion && rules.publishOnlyMotion);
    // Text that is no number, zero, a negative value and one above 100 all give the default of 1
    // percent, 0.01.
    for (const char* bad : {"abc", "0", "-1", "101"}) {
      settings.MotionThreshold = QString::fromLatin1(bad);
      QCOMPARE(ReadMotionRules(settings).threshold, 0.01);
    }
    // A line that cannot be split leaves the command empty and sets the error, so no half-read
    // command is left to start.
    settings.MotionOnMotion = QStringLiteral("run 'open");
    rules = ReadMotionRules(settings);
    QVERIFY(rules.onMotion.isEmpty());
    QVERIFY(!rules.onMotionError.isEmpty());
  }

  // Pictures=only keeps the cycle's pictures to one per heartbeat; Publish=motion uploads only
  // motion and heartbeats; neither matters while detection is off.
  void heartbeatsAndPublishing() {
    Settings settings;
    settings.MotionEnabled = true;
    settings.MotionPictures = QStringLiteral("only");
    settings.MotionHeartbeatMinutes = 10;
    const QDateTime start(QDate(2026, 3, 1), QTime(12, 0));
    MotionRules rules = ReadMotionRules(settings);
    // With no earlier picture a heartbeat is due at once. After that the 10 minutes are 600
    // seconds: nothing at 599, a heartbeat at exactly 600.
    QCOMPARE(IntervalPicture(rules, {}, start), PictureKind::Heartbeat);
    QCOMPARE(IntervalPicture(rules, start, start.addSecs(599)), std::nullopt);
    QCOMPARE(IntervalPicture(rules, start, start.addSecs(600)), PictureKind::Heartbeat);
    settings.MotionPictures = QStringLiteral("extra");
    settings.MotionPublish = QStringLiteral("motion");
    rules = ReadMotionRules(settings);
    QCOMPARE(IntervalPicture(rules, start, start.addSecs(30)), PictureKind::Interval);
    QVERIFY(!PublishesPicture(rules, PictureKind::Interval));
    QVERIFY(PublishesPicture(rules, PictureKind::Heartbeat));
    QVERIFY(PublishesPicture(rules, PictureKind::Motion));
    settings.MotionEnabled = false;
    rules = ReadMotionRules(settings);
    QVERIFY(PublishesPicture(rules, PictureKind::Interval));
    QCOMPARE(IntervalPicture(rules, start, start.addSecs(30)), PictureKind::Interval);
  }

  void objectEnteringWritesAMotionPicture_data() {
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("width");
    QTest::newRow("rgb24-320x240")
        << QStringLiteral("virtual:rgb24-320x240,scene=object-medium") << 320;
    QTest::newRow("yuyv-1280x720")
        << QStringLiteral("virtual:yuyv-1280x720,scene=object-medium") << 1280;
  }
  // The object enters 5 s after the camera is connected: a picture follows at once, written
  // with the station's grab and archived under a motion name, and the status line says it.
  void objectEnteringWritesAMotionPicture() {
    QFETCH(QString, camera);
    QFETCH(int, width);
    WatchedStation station(camera.toUtf8().constData());
    QVERIFY(station.started);
    QTRY_VERIFY_WITH_TIMEOUT(!station.pictures.isEmpty(), 15000);
    // The two limits bracket the entry at 5 s: an earlier picture would be a false alarm, a later
    // one a slow detector. The wait above is longer, so a picture after 8 s fails here with its
    // reason.
    QVERIFY2(station.secondsToFirst > 4.5, "nothing before the object enters");
    QVERIFY2(station.secondsToFirst < 7.0, "within a moment of its entering");
    const QFileInfo archived(station.pictures.first());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}-motion\\.jpg$"))
                .match(archived.fileName())
                .hasMatch());
    QCOMPARE(DecodeJpeg(archived.filePath()).width, width);
    QVERIFY(QFile::exists(station.imagePath()));
    QVERIFY(station.ctx->state.ftpUpload.imagePending());
    QVERIFY(station.view.captions.filter(QStringLiteral("% of the picture changed")).size() == 1);
  }

  void noiseWritesNone_data() {
    QTest::addColumn<QString>("camera");
    QTest::newRow("rgb24-320x240") << QStringLiteral("virtual:rgb24-320x240,scene=noise-medium");
    QTest::newRow("yuyv-1280x720") << QStringLiteral("virtual:yuyv-1280x720,scene=noise-medium");
  }
  void noiseWritesNone() {
    QFETCH(QString, camera);
    WatchedStation station(camera.toUtf8().constData());
    QVERIFY(station.started);
    QTest::qWait(7000);
    // At 10 frames a second 7 s would give about 70, so half of that is enough to show that the
    // detector was at work. Without this check a watch that analysed nothing would pass too.
    QVERIFY(station.motion.framesAnalysed() >= 35);
    QVERIFY(station.pictures.isEmpty());
    QVERIFY(!QDir(station.settings.ArchiveDirectory).exists());
  }

  // The detector takes 10 frames a second from the library's tap while the preview keeps its own
  // rate: 5 a second while the cycle runs, 1 once the options were applied (the camera is
  // reconnected with capture paused while the dialog is open). A paused cycle analyses nothing.
  void theDetectorsStreamLeavesThePreviewAtItsRate() {
    OptionsStation station("virtual:rgb24-160x120",
                           {{QStringLiteral("Motion/Enabled"), QStringLiteral("True")},
                            {QStringLiteral("Settings/AutoStart"), QStringLiteral("True")}});
    MotionWatch watch(*station.ctx);
    QVERIFY(station.settings.MotionEnabled);
    QVERIFY(!station.state().cycle.paused());
    Stream stream = watchStream(watch, 1000);
    // About 10 analysed and 5 shown are expected in this second. A preview pulled along by the
    // detector would come near 10 and break the upper limit.
    QVERIFY2(stream.analysedFrames >= 8, QByteArray::number(stream.analysedFrames));
    QVERIFY2(stream.previewFrames <= 6, QByteArray::number(stream.previewFrames));
    station.open();
    QVERIFY(station.apply());
    QVERIFY(station.ok());
    QVERIFY(station.state().VideoReady);
    QCOMPARE(station.state().PreviewRate, 1);
    stream = watchStream(watch, 1000);
    QVERIFY2(stream.analysedFrames >= 8, QByteArray::number(stream.analysedFrames));
    QVERIFY2(stream.previewFrames <= 2, QByteArray::number(stream.previewFrames));
    ToggleCapture(*station.ctx);
    QVERIFY(station.state().cycle.paused());
    // Lets the watch see the pause before watchStream takes its starting count, from which not one
    // more frame may be analysed.
    watch.update();
    QCOMPARE(watchStream(watch, 300).analysedFrames, 0);
  }

  void onMotionGetsThePictureAndTheEventWithoutAShell() {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("on motion.sh"));
    const QString out = dir.filePath(QStringLiteral("out"));
    // Each argument is printed in brackets on its own line, so a word split at its blank or an
    // expanded $(id) would show. The script finds its output file through OUT, set in this
    // process's environment below.
    writeScript(script, "for a in \"$@\"; do echo \"[$a]\"; done > \"$OUT\"\n"
                        "echo \"$VANTELO_MOTION_TIME $VANTELO_MOTION_CHANGED\" >> \"$OUT\"\n");
    qputenv("OUT", out.toUtf8());
    QStringList reports;
    MotionCommand command([&](const QString& line) { reports << line; });
    QSignalSpy ended(&command, &MotionCommand::ended);
    // The script's name holds a blank, so its path has to be quoted in the line.
    const QStringList words =
        *SplitCommandLine(QStringLiteral("'%1' 'two words' '$(id)'").arg(script));
    const QDateTime at(QDate(2026, 3, 1), QTime(3, 12, 5));
    QVERIFY(command.start(words, QStringLiteral("/pictures/031205 motion.jpg"), at, 0.0321));
    QVERIFY2(!command.start(words, QString(), at, 0.0321), "one at a time");
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The picture's path comes after the configured words as the last argument, and the changed
    // part as a percentage with one decimal: 0.0321 gives 3.2.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QStringLiteral("[two words]\n[$(id)]\n[/pictures/031205 motion.jpg]\n"
                            "2026-03-01T03:12:05 3.2\n"));
    QVERIFY(reports.isEmpty());
  }

  // A program that outlives its limit is killed with everything it started.
  void onMotionIsKilledAfterItsLimit() {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("slow.sh"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The first sleep runs in the background and leaves its process number in the file named by
    // the first argument; the second keeps the script itself running past the limit.
    writeScript(script, "sleep 60 & echo $! > \"$1\"\nsleep 60\n");
    QStringList reports;
    MotionCommand command([&](const QString& line) { reports << line; });
    command.setLimit(std::chrono::milliseconds(500));
    QSignalSpy ended(&command, &MotionCommand::ended);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(command.start({script, pidFile}, QStringLiteral("/p.jpg"), QDateTime(), 0.05));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    // Both sleeps last 60 s, so an end within 5 s can only come from the limit.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(reports, QStringList{QStringLiteral("OnMotion killed after 0.5 s")});
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 child = pid.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // The background sleep is not the process the command started but that one's child, so its end
    // shows that the kill reached further than the script. It is polled because it may still take
    // a moment to go after ended was signalled.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 5000);
  }
};

QTEST_GUILESS_MAIN(TestMotionWatch)
#include "test_motion_watch.moc"
