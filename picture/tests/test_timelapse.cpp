// Time-lapse films checked with ffprobe: a day of 2,000 pictures with a gap, pictures that are
// missing, corrupt or of another size, a disk that fills up while the film is written, and the
// maker that runs films in the background.
#include "picture/archive_layout.h"
#include "picture/timelapse_film.h"
#include "picture/timelapse_film_name.h"
#include "picture/timelapse_maker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <turbojpeg.h>

#include <csignal>
#include <sys/resource.h>
#include <vector>

using namespace vantelo;

namespace {

// Generates small JPEGs, has them filmed and inspects the outcome from outside: Probe reads the
// stream through ffprobe, TopBoxes the order of the MP4 boxes, TopLevel what the archive holds
// afterwards. initTestCase writes one long day into day_ before the tests run. One test films it
// in place; those that need a top level of their own link its day directory into a fresh archive,
// so the pictures are shared while films and leftovers stay apart. The remaining tests use a few
// files they write themselves, or paths and values alone.
const QDate kDay(2026, 3, 14);
const QSize kPictureSize(64, 48);
constexpr int kDayPictures = 2000;

/// A picture of the virtual camera's kind: a pattern that moves with `index`, as a JPEG of the
/// station's own sampling (4:2:0) unless told otherwise.
QByteArray Picture(QSize size, int index, int subsampling = TJSAMP_420) {
  std::vector<unsigned char> rgb(static_cast<size_t>(size.width()) * 3 *
                                 static_cast<size_t>(size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      unsigned char* pixel = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(size.width()) +
                                   static_cast<size_t>(x)) *
                                  3];
      // The casts wrap at 256, so a large index is fine: at index 300 pixel (0, 0) has red 44,
      // green 75 and blue 132.
      pixel[0] = static_cast<unsigned char>(x + index);
      pixel[1] = static_cast<unsigned char>(y * 2 + index / 4);
      pixel[2] = static_cast<unsigned char>((x ^ y) + index * 3);
    }
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  // With a null buffer and no flags the library allocates the output itself, so it goes back
  // through tjFree, after QByteArray has copied the bytes.
  tjCompress2(encoder, rgb.data(), size.width(), size.width() * 3, size.height(), TJPF_RGB, &jpeg,
              &jpegSize, subsampling, 80, 0);
  QByteArray bytes(reinterpret_cast<const char*>(jpeg), static_cast<qsizetype>(jpegSize));
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

// Creates the parent directories, so a caller may name a day that does not exist yet. An empty
// array counts as written and leaves an empty file, which badPicturesAreSkippedAndCounted relies
// on.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString DayDirectory(const QString& archive) {
  return archive + QLatin1Char('/') + ArchiveDayName(kDay);
}

QString FilmPath(const QString& archive) {
  return archive + QLatin1Char('/') + TimelapseFilmName(kDay);
}

/// Writes kDayPictures pictures, one every 20 seconds from midnight, with no pictures from 06:00
/// to 09:00 (a station that was off); three of them in one second.
void WriteDay(const QString& archive) {
  int second = 0;
  for (int index = 0; index < kDayPictures; ++index) {
    // Indexes 1000 to 1002 get 0, 1 and 2; only the first advances the clock, so all three are
    // taken at 20 * 1001 = 20020 s, 05:33:40.
    const int within = index >= 1000 && index < 1003 ? index - 1000 : 0;
    if (within == 0) {
      // Index 1081 lands exactly on 21600 s, 06:00:00, so index 1082 is at 09:00:00. The
      // comparison is for equality: a step that does not divide 21600 would never meet it and the
      // gap would vanish. The last picture is at 50740 s, 14:05:40, still within the day.
      second += second == 6 * 3600 ? 3 * 3600 : 20;
    }
    const QString name = ArchivePictureName(QTime(0, 0).addSecs(second), within);
    QVERIFY(
        WriteFile(DayDirectory(archive) + QLatin1Char('/') + name, Picture(kPictureSize, index)));
  }
}

/// What ffprobe says of a film's video stream, counting its frames by decoding them all.
QMap<QString, QString> Probe(const QString& film) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,pix_fmt,width,height,nb_read_frames:format="
                                "duration,format_name"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), film});
  ffprobe.waitForFinished(60000);
  QMap<QString, QString> fields;
  for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
    // A run of ffprobe that prints nothing leaves the map empty, and the callers' comparisons then
    // fail on empty values.
    if (const qsizetype equals = line.indexOf('='); equals > 0) {
      fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
  }
  return fields;
}

/// The top-level boxes of an MP4 file in their order.
QStringList TopBoxes(const QString& film) {
  QFile file(film);
  QStringList boxes;
  if (!file.open(QIODevice::ReadOnly)) {
    return boxes;
  }
  while (!file.atEnd()) {
    const QByteArray head = file.read(8);
    if (head.size() < 8) {
      break;
    }
    quint64 size = qFromBigEndian<quint32>(head.constData());
    if (size == 1) {
      size = qFromBigEndian<quint64>(file.read(8).constData());
    }
    // Listed before its size is judged, so a last box of size 0, which runs to the end of the
    // file, still appears.
    boxes << QString::fromLatin1(head.mid(4, 4));
    if (size < 8 || !file.seek(file.pos() - (size == 1 ? 16 : 8) + static_cast<qint64>(size))) {
      break;
    }
  }
  return boxes;
}

/// Everything in the archive's top level: what a film may leave behind.
QStringList TopLevel(const QString& archive) {
  return QDir(archive).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

/// The nice value of this process's thread named `name`, if one runs.
std::optional<int> NiceOfThread(const QByteArray& name) {
  const QString tasks = QStringLiteral("/proc/self/task");
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
    QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
    // A thread may end between the listing and the open, which then counts as no match. The kernel
    // ends comm with a newline, hence trimmed().
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name ||
        !stat.open(QIODevice::ReadOnly)) {
      continue;
    }
    // The fields after the name in parentheses; the nice value is the 19th field of all.
    const QByteArray fields = stat.readAll();
    // A thread name may itself hold blanks or parentheses, so the split starts behind the last ')'
    // and its blank. rest[0] is then field 3, which puts field 19 at rest[16].
    const QList<QByteArray> rest = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 16 ? std::optional(rest[16].toInt()) : std::nullopt;
  }
  return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(FilmOptions)
Q_DECLARE_METATYPE(std::optional<QSize>)

class TimelapseTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(day_.isValid());
    // A failed QVERIFY in WriteDay returns from WriteDay only, but it marks initTestCase as
    // failed, and QtTest then runs none of the tests.
    WriteDay(day_.path());
  }

  void filmSizes_data() {
    QTest::addColumn<QSize>("pictures");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("film");
    QTest::newRow("the pictures' own") << QSize(640, 480) << QSize() << QSize(640, 480);
    QTest::newRow("4K fitted") << QSize(3840, 2160) << QSize() << QSize(1920, 1080);
    // The height is the tighter bound here: 1080 / 1944 scales the width to 2592 * 1080 / 1944 =
    // 1440.
    QTest::newRow("4:3 fitted by height") << QSize(2592, 1944) << QSize() << QSize(1440, 1080);
    QTest::newRow("odd sides made even") << QSize(321, 241) << QSize() << QSize(320, 240);
    QTest::newRow("asked for") << QSize(640, 480) << QSize(1280, 720) << QSize(1280, 720);
    // An asked size is held to the same bounds and keeps its own shape: 1920 / 4000 = 0.48, and
    // 1000 * 0.48 = 480.
    QTest::newRow("asked too wide") << QSize(640, 480) << QSize(4000, 1000) << QSize(1920, 480);
    QTest::newRow("tiny") << QSize(8, 6) << QSize() << QSize(16, 16);
  }
  void filmSizes() {
    QFETCH(QSize, pictures);
    QFETCH(QSize, asked);
    QFETCH(QSize, film);
    QCOMPARE(FilmSize(pictures, asked), film);
  }

  void sizeTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QSize>>("size");
    QTest::newRow("plain") << "1280x720" << std::optional(QSize(1280, 720));
    QTest::newRow("blanks and capital") << " 640 X 480 " << std::optional(QSize(640, 480));
    // Empty text is valid and yields a default QSize, which asks for the pictures' own size; the
    // rows below yield no value at all, and the two must stay distinct.
    QTest::newRow("empty: the pictures'") << "" << std::optional(QSize());
    QTest::newRow("words") << "full HD" << std::optional<QSize>();
    QTest::newRow("zero side") << "0x720" << std::optional<QSize>();
    QTest::newRow("one side") << "1280x" << std::optional<QSize>();
    QTest::newRow("negative") << "-1280x720" << std::optional<QSize>();
  }
  void sizeTexts() {
    QFETCH(QString, text);
    QFETCH(std::optional<QSize>, size);
    QCOMPARE(ParseFilmSize(text), size);
  }

  void dayPicturesInTheOrderTaken() {
    QTemporaryDir archive;
    // Suffixes have to be ordered as numbers: as text, 120000-10 would come before 120000-2, and
    // 120000-1.jpg before 120000.jpg because '-' sorts before '.'. The last three names are
    // expected to be left out.
    const QStringList names = {QStringLiteral("120000-1.jpg"),      QStringLiteral("120000.jpg"),
                               QStringLiteral("090000.jpg"),        QStringLiteral("120000-10.jpg"),
                               QStringLiteral("120000-2.jpg"),      QStringLiteral("notes.jpg"),
                               QStringLiteral("120000-motion.jpg"), QStringLiteral("130000.jpeg")};
    for (const QString& name : names) {
      QVERIFY(WriteFile(DayDirectory(archive.path()) + QLatin1Char('/') + name, "x"));
    }
    QStringList order;
    for (const QString& path : DayPictures(archive.path(), kDay)) {
      order << QFileInfo(path).fileName();
    }
    QCOMPARE(order, QStringList({"090000.jpg", "120000.jpg", "120000-1.jpg", "120000-2.jpg",
                                 "120000-10.jpg"}));
  }

  void dayBecomesFilmThatBrowsersPlay() {
    const FilmResult film = MakeDayFilm(day_.path(), kDay, FilmOptions{});
    QCOMPARE(film.error, QString());
    QCOMPARE(film.filmPath, FilmPath(day_.path()));
    QCOMPARE(film.frames, kDayPictures);
    QVERIFY(film.skipped.isEmpty());
    const auto probe = Probe(film.filmPath);
    QCOMPARE(probe.value("codec_name"), QStringLiteral("h264"));
    QCOMPARE(probe.value("pix_fmt"), QStringLiteral("yuv420p"));
    QCOMPARE(probe.value("width").toInt(), kPictureSize.width());
    QCOMPARE(probe.value("height").toInt(), kPictureSize.height());
    QCOMPARE(probe.value("nb_read_frames").toInt(), kDayPictures);
    // 2000 pictures at the default 25 a second make 80 seconds; the three hours without pictures
    // take no time in the film.
    QCOMPARE(probe.value("duration").toDouble(), kDayPictures / 25.0);
    QCOMPARE(film.bytes, QFileInfo(film.filmPath).size());
    // The index before the pictures, so that a browser plays the film while it arrives.
    const QStringList boxes = TopBoxes(film.filmPath);
    // indexOf gives -1 for an absent box, so without the first condition a film lacking moov would
    // pass.
    QVERIFY2(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat"),
             qPrintable(boxes.join(' ')));
    QCOMPARE(TopLevel(day_.path()), QStringList({ArchiveDayName(kDay), TimelapseFilmName(kDay)}));
  }

  void optionsChangeTheFilm() {
    QTemporaryDir archive;
    const QString day = DayDirectory(archive.path());
    for (int index = 0; index < 30; ++index) {
      QVERIFY(WriteFile(day + QLatin1Char('/') + ArchivePictureName(QTime(10, 0, index), 0),
                        Picture(kPictureSize, index)));
    }
    // The options are frame rate, quality and size, in this order: 30 pictures at 10 a second give
    // the 3.0 seconds checked below.
    const FilmResult film = MakeDayFilm(archive.path(), kDay, FilmOptions{10, 30, QSize(96, 72)});
    QCOMPARE(film.error, QString());
    const auto probe = Probe(film.filmPath);
    QCOMPARE(probe.value("width").toInt(), 96);
    QCOMPARE(probe.value("height").toInt(), 72);
    QCOMPARE(probe.value("duration").toDouble(), 3.0);
  }

  void badPicturesAreSkippedAndCounted() {
    QTemporaryDir archive;
    const QString day = DayDirectory(archive.path());
    const QByteArray good = Picture(kPictureSize, 0);
    const struct {
      const char* name;
      QByteArray bytes;
    } pictures[] = {
        {"080000.jpg", "this is no JPEG"}, // the first decides nothing while it cannot be read
        {"080001.jpg", good},
        {"080002.jpg", good.left(good.size() / 2)}, // cut short while being written
        {"080003.jpg", QByteArray()},
        {"080004.jpg", Picture(QSize(128, 80), 4)},            // scaled to the first's size
        {"080005.jpg", Picture(kPictureSize, 5, TJSAMP_444)},  // other sampling
        {"080006.jpg", Picture(kPictureSize, 6, TJSAMP_GRAY)}, // grey
        {"080007.jpg", good},
    };
    QStringList paths;
    for (const auto& picture : pictures) {
      paths << day + QLatin1Char('/') + QLatin1String(picture.name);
      QVERIFY(WriteFile(paths.last(), picture.bytes));
    }
    // Placed between 080002.jpg and 080003.jpg although its time is earlier, so the list of skips
    // below also shows that MakeFilm keeps the order it is given.
    paths.insert(3, day + QStringLiteral("/075959.jpg")); // removed since it was listed

    const FilmResult film = MakeFilm(paths, FilmPath(archive.path()), FilmOptions{});
    QCOMPARE(film.error, QString());
    QVERIFY2(film.skipped.size() == 4, qPrintable(film.skipped.join('\n')));
    // Nine paths less four skipped: 080001, 080004, 080005, 080006 and 080007 remain.
    QCOMPARE(film.frames, 5);
    const QStringList expectedSkips = {"080000.jpg: corrupt", "080002.jpg: corrupt",
                                       "075959.jpg: missing", "080003.jpg: corrupt"};
    for (int i = 0; i < expectedSkips.size(); ++i) {
      QVERIFY2(film.skipped[i].startsWith(expectedSkips[i]), qPrintable(film.skipped[i]));
    }
    const auto probe = Probe(film.filmPath);
    QCOMPARE(probe.value("nb_read_frames").toInt(), 5);
    QCOMPARE(probe.value("width").toInt(), kPictureSize.width());
  }

  void nothingToFilm_data() {
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<FilmOptions>("options");
    QTest::addColumn<QString>("error");
    const QString missing = QStringLiteral("/nonexistent/080000.jpg");
    QTest::newRow("no pictures") << QStringList() << FilmOptions{} << "no pictures";
    QTest::newRow("none readable")
        << QStringList{missing, missing} << FilmOptions{} << "none of the 2 pictures can be read";
    // The picture is missing here as well, yet the error must name the option: options are checked
    // before pictures are read.
    QTest::newRow("frame rate") << QStringList{missing} << FilmOptions{0, 23, {}}
                                << "the frame rate must be 1 to 120, not 0";
    QTest::newRow("quality") << QStringList{missing} << FilmOptions{25, 60, {}}
                             << "the quality must be 0 to 51, not 60";
  }
  void nothingToFilm() {
    QFETCH(QStringList, pictures);
    QFETCH(FilmOptions, options);
    QFETCH(QString, error);
    QTemporaryDir archive;
    const FilmResult film = MakeFilm(pictures, FilmPath(archive.path()), options);
    QCOMPARE(film.error, error);
    QVERIFY(film.filmPath.isEmpty());
    QVERIFY(TopLevel(archive.path()).isEmpty());
  }

  void fullDiskLeavesNoPartialFilm() {
    // A film of the day from a process that may write files of 64 KB at most: its writes fail
    // as on a full disk (SIGXFSZ ignored, so they fail instead of ending the process).
    QTemporaryDir archive;
    QVERIFY(QFile::link(DayDirectory(day_.path()), DayDirectory(archive.path())));
    // Stands where the new film would go and must survive byte for byte, which rules out writing a
    // film directly under its final name.
    const QByteArray oldFilm("yesterday's film of this day");
    QVERIFY(WriteFile(FilmPath(archive.path()), oldFilm));
    QProcess tool;
    // Runs in the child between fork and exec. Both settings outlast the exec, while the test
    // process keeps its own limit.
    tool.setChildProcessModifier([] {
      constexpr rlim_t kLargestFile = rlim_t{64} * 1024;
      const rlimit limit{kLargestFile, kLargestFile};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
    });
    tool.start(QStringLiteral(TIMELAPSE_TOOL), {archive.path(), ArchiveDayName(kDay)});
    QVERIFY(tool.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), 1);
    // "File too large" is the system's text for EFBIG, the error of a write past the limit, so the
    // message must carry the cause of the failure.
    QVERIFY2(said.startsWith(QStringLiteral("no film: cannot write the film")) &&
                 said.contains(QStringLiteral("File too large")),
             qPrintable(said));
    QCOMPARE(TopLevel(archive.path()),
             QStringList({ArchiveDayName(kDay), TimelapseFilmName(kDay)}));
    QFile film(FilmPath(archive.path()));
    QVERIFY(film.open(QIODevice::ReadOnly));
    QCOMPARE(film.readAll(), oldFilm);
  }

  void makerWorksAtLowPriorityAndHandsTheFilmBack() {
    QTemporaryDir archive;
    QVERIFY(QFile::link(DayDirectory(day_.path()), DayDirectory(archive.path())));
    TimelapseMaker maker;
    QVERIFY(maker.start(archive.path(), kDay, FilmOptions{}));
    // Refused while the first film is in the making.
    QVERIFY(!maker.start(archive.path(), kDay, FilmOptions{}));
    std::optional<FilmResult> film;
    std::optional<int> nice;
    // The nice value can only be read while the worker thread lives, so it is sampled between
    // polls. If the thread is never seen, nice stays empty and the comparison with 19 fails.
    while (!(film = maker.finished())) {
      if (!nice) {
        nice = NiceOfThread("timelapse");
      }
      QThread::msleep(5);
    }
    QCOMPARE(nice, std::optional(19));
    QCOMPARE(film->error, QString());
    QCOMPARE(film->frames, kDayPictures);
    // A result is handed over once; after that the maker accepts the next film.
    QVERIFY(!maker.finished());
    QVERIFY(maker.start(archive.path(), kDay, FilmOptions{})); // the next day's turn
    maker.wait();
    QVERIFY(maker.finished().has_value());
  }

  void makerDestroyedMidFilmLeavesNothing() {
    QTemporaryDir archive;
    QVERIFY(QFile::link(DayDirectory(day_.path()), DayDirectory(archive.path())));
    {
      // The scope ends right after start(), so the destructor meets a film in progress. It must
      // not return before the worker has stopped and its files are gone, or the list below could
      // hold more than the day.
      TimelapseMaker maker;
      QVERIFY(maker.start(archive.path(), kDay, FilmOptions{}));
    }
    QCOMPARE(TopLevel(archive.path()), QStringList({ArchiveDayName(kDay)}));
  }

private:
  // Links from other archives lead into its day directory, so a test must not add or remove
  // pictures there: later tests still expect kDayPictures frames.
  QTemporaryDir day_; ///< an archive with kDay's pictures, shared by the tests that film it
};

QTEST_GUILESS_MAIN(TimelapseTest)
#include "test_timelapse.moc"
