/*
 * Checks LoadSettings and SaveSettings together with IniSettingsStore on a real file. init()
 * places both the settings file and the user's data directory below one temporary directory, since
 * loading creates the data directory. The tests then load from an absent, seeded or damaged file,
 * change members where needed, save, and look at the file's bytes or load again. RenameCounter
 * watches the settings directory to show how often a save replaces the file.
 */
#include "settings/ini_settings_store.h"
#include "settings/passwords.h"
#include "settings/settings.h"
#include "settings/tests/settings_test_files.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantelo;
using vantelo::test::contentsOf;
using vantelo::test::seed;

namespace {

/// Counts the files renamed into a directory while it lives, by inotify.
class RenameCounter {
public:
  // Non-blocking, so that the read loop in renames() ends when the queue is empty instead of
  // waiting for another event. The directory must already exist, as a watch cannot be put on a
  // missing one.
  explicit RenameCounter(const QString& directory) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    QVERIFY(fd_ >= 0);
    QVERIFY(inotify_add_watch(fd_, QFile::encodeName(directory).constData(), IN_MOVED_TO) >= 0);
  }
  // Closing the inotify descriptor also removes its watch.
  ~RenameCounter() { close(fd_); }
  // A copy would hold the same descriptor, and the second destructor would close it again.
  RenameCounter(const RenameCounter&) = delete;
  RenameCounter& operator=(const RenameCounter&) = delete;

  /// The renames seen so far; every event has been queued by the time the rename returned.
  int renames() {
    // The bytes are read through inotify_event pointers below, so the buffer needs that type's
    // alignment, which a char array lacks.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    // One read may return several events, and the queue may need several reads. When it is empty,
    // read returns -1 and the loop ends.
    while ((length = read(fd_, buffer.data(), buffer.size())) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // The kernel can also queue events that were not asked for, such as an overflow notice, so
        // the mask is tested before counting.
        count_ += (event->mask & IN_MOVED_TO) != 0 ? 1 : 0;
        // Events vary in size: the fixed part is followed by len bytes of file name, padding
        // included. Stepping by the fixed size alone would land inside a name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count_;
  }

private:
  int fd_;
  // Running total over all calls: events are consumed once read, so renames() adds the new ones to
  // those counted before.
  int count_ = 0;
};

} // namespace

// Each private slot is a test, apart from init() and the slots ending in _data, which supply the
// rows for the slot of the same name.
class SettingsLoadSaveTest : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test, and before each data row too, so every row starts without a settings
  // file.
  void init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
    path_ = dir_->path() + QStringLiteral("/config/Palomir/Vantelo.ini");
    // Must be set before any LoadSettings call: loading creates the default data directory, which
    // would otherwise be made in the real home of whoever runs the tests.
    qputenv("XDG_DATA_HOME", (dir_->path() + QStringLiteral("/data")).toUtf8());
    // The data directory uses just the part of the application name after the "/", unlike the
    // settings path, which has the Palomir level as well.
    dataDir_ = dir_->path() + QStringLiteral("/data/Vantelo");
  }

  // With no file, each key takes its default from the load table, which often differs from the
  // member's start value: CaptureQuality becomes 25 rather than 0, and LANStatus true rather than
  // false.
  void emptyStoreLoadsTheDefaults() {
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QCOMPARE(s.VideoDeviceNumber, QStringLiteral("0"));
    QCOMPARE(s.AutoStart, false);
    QCOMPARE(s.CaptureQuality, 25);
    QCOMPARE(s.ImageFilePath, dataDir_ + QStringLiteral("/tarnix.jpg"));
    // int16_t{-1} gives both sides of QCOMPARE the member's type; a bare -1 would be an int.
    QCOMPARE(s.SoundSetting, int16_t{-1});
    QCOMPARE(s.SizeOfCapture, int16_t{0});
    QCOMPARE(s.WebServer, false);
    QCOMPARE(s.WebServerPort, int16_t{80});
    QCOMPARE(s.CaptureRate, int16_t{30});
    QCOMPARE(s.Scale, int16_t{1});
    QCOMPARE(s.LoadInTray, false);
    QCOMPARE(s.FTPStatus, false);
    QCOMPARE(s.FTPUserID, QStringLiteral("Anonymous"));
    // The default password is checked by its form, 20 characters with an "@" among them, not by
    // its exact text.
    QCOMPARE(s.FTPPassword.size(), 20);
    QVERIFY(s.FTPPassword.contains(QLatin1Char('@')));
    QCOMPARE(s.FTPRemoteHost, QString());
    QCOMPARE(s.FTPRemoteFile, QString());
    QCOMPARE(s.FTPDisconnect, false);
    QCOMPARE(s.FTPAtomicUpload, true);
    QCOMPARE(s.FTPProtocol, QStringLiteral("FTP"));
    QCOMPARE(s.FTPVerify, true);
    QCOMPARE(s.FTPKnownHosts, QStringLiteral("~/.ssh/known_hosts"));
    QCOMPARE(s.RASStatus, false);
    QCOMPARE(s.LANStatus, true);
    QCOMPARE(s.RASUserID, QStringLiteral("Nobody"));
    QCOMPARE(s.RASPassword, QStringLiteral("BlankLogon"));
    QCOMPARE(s.RASDialUpNumber, QStringLiteral("0"));
    QCOMPARE(s.RASDomainName, QString());
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // in the template arguments.
    QCOMPARE(s.Camera, (std::array<int16_t, 8>{}));
    QCOMPARE(s.Directory, dataDir_);
    QCOMPARE(s.CommPort, QStringLiteral("1"));
    QCOMPARE(s.AVESWT, false);
    QCOMPARE(s.Cycle, 5);
    QCOMPARE(s.CameraSize, QStringLiteral("largest"));
    QCOMPARE(s.CameraFormat, QStringLiteral("auto"));
    QCOMPARE(s.CameraFrameRate, 0);
  }

  // Compares the whole file, which pins the save order: it differs from the member order, for
  // example CaptureQuality comes after Scale. It also shows that [Camera], [Picture], [S3],
  // [Motion], [Live] and [Web] are absent while their values are the defaults.
  void firstSaveWritesEveryKeyInOrder() {
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QVERIFY(SaveSettings(s, store));
    const QByteArray expected = "[Settings]\nVideoDeviceNumber=0\nAutoStart=False\n"
                                "TargetDirectoryOfImage=" +
                                dataDir_.toUtf8() +
                                "/tarnix.jpg\nSoundSetting=-1\nSizeOfCapture=0\nCaptureRate=30\n"
                                "Scale=1\nCaptureQuality=25\nLoadInTray=False\nWebServer=False\n"
                                "WebServerPort=80\n[FTP Options]\nFTPStatus=False\n"
                                "FTPUserID=Anonymous\nFTPPassword=" +
                                s.FTPPassword.toUtf8() +
                                "\nFTPRemoteHost=\nFTPRemoteFile=\nFTPDisconnect=False\n"
                                "FTPAtomicUpload=True\nFTPProtocol=FTP\nFTPVerify=True\n"
                                "FTPCAFile=\nFTPKnownHosts=~/.ssh/known_hosts\nFTPKeyFile=\n"
                                "[RAS Options]\nRASStatus=False\nLANStatus=True\nRASUserID=Nobody\n"
                                "RASPassword=BlankLogon\nRASDialUpNumber=0\nRASDomainName=\n"
                                "[Camera Settings]\nCamera1=0\nCamera2=0\nCamera3=0\nCamera4=0\n"
                                "Camera5=0\nCamera6=0\nCamera7=0\nCamera8=0\nDirectory=" +
                                dataDir_.toUtf8() + "\nCommPort=1\nAVESWT=False\nCycle=5\n";
    QCOMPARE(contentsOf(path_), expected);
  }

  // Each row seeds one key, loads, saves, and checks the text the key is written back as.
  void storedTextLoadsAndIsWrittenBack_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    // Spares each row the streaming of four columns. Qt Test stores a const char* streamed into a
    // row as a QString, which matches the column types.
    auto row = [](const char* name, const char* section, const char* key, const char* stored,
                  const char* written) {
      QTest::newRow(name) << section << key << stored << written;
    };
    // CaptureRate goes back to its default 30 for anything outside 1..32000 and for text that does
    // not convert. 40000 would not even fit the 16-bit member, whose largest value is 32767.
    row("rate 0", "Settings", "CaptureRate", "0", "30");
    row("rate -5", "Settings", "CaptureRate", "-5", "30");
    row("rate 32001", "Settings", "CaptureRate", "32001", "30");
    row("rate abc", "Settings", "CaptureRate", "abc", "30");
    row("rate 40000", "Settings", "CaptureRate", "40000", "30");
    row("rate 32000", "Settings", "CaptureRate", "32000", "32000");
    row("rate blanks", "Settings", "CaptureRate", " 12 ", "12");
    // A half is rounded to the even neighbour: 2.5 gives 2, and 50.5 further down gives 50.
    row("rate half", "Settings", "CaptureRate", "2.5", "2");
    // Sound is on (-1) when the key is missing, but off when its text does not convert. A number
    // other than 0 is brought to -1, so 1 is written back as -1.
    row("sound abc is off", "Settings", "SoundSetting", "abc", "0");
    row("sound 1", "Settings", "SoundSetting", "1", "-1");
    row("sound false", "Settings", "SoundSetting", "false", "0");
    // Here the start value 0 remains, not the default 1, which is for a missing key.
    row("scale abc", "Settings", "Scale", "abc", "0");
    row("quality abc keeps start", "Settings", "CaptureQuality", "abc", "0");
    row("quality half even", "Settings", "CaptureQuality", "50.5", "50");
    // 70000 does not fit 16 bits, so it counts as not convertible and leaves 0 instead of the
    // default 80.
    row("port out of range keeps start", "Settings", "WebServerPort", "70000", "0");
    row("size blanks", "Settings", "SizeOfCapture", "  3  ", "3");
    row("boolean true", "Settings", "AutoStart", "true", "True");
    row("boolean TRUE", "Settings", "WebServer", "TRUE", "True");
    // A number other than 0 reads as true, while a word such as "yes" does not convert and leaves
    // the start value.
    row("boolean 2", "Settings", "LoadInTray", "2", "True");
    row("boolean word keeps start", "Settings", "AutoStart", "yes", "False");
    // A key that is present with an empty text is not a missing key: the default True does not
    // apply, and the member stays false.
    row("lan empty", "RAS Options", "LANStatus", "", "False");
    row("target trimmed", "Settings", "TargetDirectoryOfImage", "  /srv/cam/x.jpg  ",
        "/srv/cam/x.jpg");
    row("host kept with blanks", "FTP Options", "FTPRemoteHost", "  ftp.example  ",
        "  ftp.example  ");
    row("device kept as text", "Settings", "VideoDeviceNumber", " 2 cams", " 2 cams");
    row("comm port 3", "Camera Settings", "CommPort", "3", "3");
    row("comm port path", "Camera Settings", "CommPort", "/dev/ttyUSB0", "/dev/ttyUSB0");
    row("camera 3", "Camera Settings", "Camera3", "1", "1");
    // 70000 is beyond 16 bits and shows that Cycle is read as a 32-bit number.
    row("cycle 32 bit", "Camera Settings", "Cycle", "70000", "70000");
    row("dial-up number kept", "RAS Options", "RASDialUpNumber", "x1", "x1");
    // A word where a Boolean belongs never turns verification or atomic publishing off.
    row("verify word stays on", "FTP Options", "FTPVerify", "no", "True");
    row("verify off", "FTP Options", "FTPVerify", "False", "False");
    row("atomic word stays on", "FTP Options", "FTPAtomicUpload", "off", "True");
    row("protocol kept as text", "FTP Options", "FTPProtocol", "SFTP", "SFTP");
    row("caption kept with blanks", "Picture", "Caption", " %H:%M Garden ", " %H:%M Garden ");
    row("caption position trimmed", "Picture", "CaptionPosition", " top ", "top");
    row("caption size abc keeps start", "Picture", "CaptionSize", "abc", "0");
    row("archive directory trimmed", "Picture", "ArchiveDirectory", " /srv/archive ",
        "/srv/archive");
    // The archive limits fall back to their defaults both for text that does not convert and for
    // negative numbers; 0 is a valid value and must survive, as it means no limit.
    row("keep days abc is the default", "Picture", "ArchiveKeepDays", "abc", "7");
    row("keep days below 0 is the default", "Picture", "ArchiveKeepDays", "-3", "7");
    row("keep days 0 is no limit", "Picture", "ArchiveKeepDays", "0", "0");
    row("archive size below 0 is the default", "Picture", "ArchiveMaxMB", "-1", "1024");
    row("archive size 0 is no limit", "Picture", "ArchiveMaxMB", "0", "0");
    row("align true", "Picture", "AlignToClock", "true", "True");
    row("daily films true", "Picture", "TimelapseDaily", "true", "True");
    row("film rate abc keeps start", "Picture", "TimelapseFps", "abc", "25");
    row("film quality abc keeps start", "Picture", "TimelapseQuality", "abc", "23");
    row("film size trimmed", "Picture", "TimelapseSize", " 1280x720 ", "1280x720");
    row("camera size trimmed", "Camera", "Size", " 1280x720 ", "1280x720");
    row("camera format kept as written", "Camera", "Format", "yuyv", "yuyv");
    row("camera rate abc keeps its start", "Camera", "FrameRate", "abc", "0");
    row("S3 endpoint trimmed", "S3", "Endpoint", " https://s3.example:8443 ",
        "https://s3.example:8443");
    row("S3 plain HTTP word stays off", "S3", "AllowPlainHttp", "yes", "False");
    row("S3 secret kept with blanks", "S3", "SecretKey", " a/b+c ", " a/b+c ");
    row("S3 archive key kept", "S3", "ArchiveKey", "STATION/%Y/%H%M%S.jpg",
        "STATION/%Y/%H%M%S.jpg");
    row("S3 station name trimmed", "S3", "StationName", " roof ", "roof");
    row("motion on", "Motion", "Enabled", "true", "True");
    // The threshold loses its outer blanks but is not turned into a number, so its digits are
    // written back as they were.
    row("motion threshold kept as text", "Motion", "Threshold", " 0.5 ", "0.5");
    row("motion gap abc keeps its start", "Motion", "MinimumGap", "abc", "2");
    row("on motion kept with its quotes", "Motion", "OnMotion", "run 'a b'", "run 'a b'");
  }
  void storedTextLoadsAndIsWrittenBack() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, written);
    // The file holds this one key, so all other members get their defaults. Because the key is
    // present, it is written back even in the sections that are left out at their defaults.
    seed(path_, ("[" + section + "]\n" + key + "=" + stored + "\n").toUtf8());
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QVERIFY(SaveSettings(s, store));
    // The fallback "<missing>" tells a key that was not written from one written with an empty
    // text.
    QCOMPARE(store.read(section, key, QStringLiteral("<missing>")), written);
  }

  // A station that never set the picture keys saves the file it always saved; once a key is in
  // the file, going back to its default is written too, or the old value would come back.
  void pictureKeysAreWrittenOnceSetOrStored() {
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    // All values are still the defaults and no key of these sections is in the file, so the save
    // must add neither section.
    QVERIFY(SaveSettings(s, store));
    QVERIFY(!contentsOf(path_).contains("[Picture]"));
    QVERIFY(!contentsOf(path_).contains("[Camera]"));

    s.Caption = QStringLiteral("%H:%M");
    s.ArchiveKeepDays = 30;
    QVERIFY(SaveSettings(s, store));
    // The two keys must stand side by side: CaptionPosition, CaptionSize and ArchiveDirectory come
    // between them in the struct but are still at their defaults and stay out.
    QVERIFY(contentsOf(path_).contains("[Picture]\nCaption=%H:%M\nArchiveKeepDays=30\n"));

    // Both values are defaults again, but their keys are in the file by now. Leaving them out of
    // the save would keep the old caption and the 30 days for the next load.
    s.Caption.clear();
    s.ArchiveKeepDays = 7;
    QVERIFY(SaveSettings(s, store));
    Settings reloaded;
    // A second store object on the same path makes this load depend on the file and not on
    // anything the first store might hold.
    LoadSettings(reloaded, IniSettingsStore(path_));
    QCOMPARE(reloaded.Caption, QString());
    QCOMPARE(reloaded.ArchiveKeepDays, 7);
    QCOMPARE(reloaded.AlignToClock, false);
    QCOMPARE(reloaded.CaptionPosition, QStringLiteral("bottom"));
  }

  // The S3 keys stay out of a file that never had them; the station's name starts as the host's
  // and the secret key is a password.
  void s3KeysStartAsDocumented() {
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QCOMPARE(s.S3Enabled, false);
    QCOMPARE(s.S3Region, QStringLiteral("us-east-1"));
    QCOMPARE(s.S3LatestKey, QStringLiteral("STATION/latest.jpg"));
    QCOMPARE(s.S3ArchiveKey, QString());
    // Region, latest key and station name have defaults that are not empty. The save below must
    // compare with those defaults, not with empty text, to leave the section out.
    QCOMPARE(s.S3StationName, QSysInfo::machineHostName());
    QVERIFY(SaveSettings(s, store));
    QVERIFY(!contentsOf(path_).contains("[S3]"));
    s.S3SecretKey = QStringLiteral("secret");
    // The key is asked for by its name in the file, "SecretKey", not by the member name
    // S3SecretKey.
    QVERIFY(IsPasswordKey(QStringLiteral("SecretKey")));
    QVERIFY(PasswordsOf(s).contains(QStringLiteral("secret")));
  }

  void badFileLoadsTheGoodKeysAndSurvivesTheSave() {
    // Mixes good keys with a control character, a number that does not convert, an unknown key, a
    // camera beyond the eight and a foreign section. Loading must take the good keys, and saving
    // must leave the rest in place.
    seed(path_, "; my station\n[Settings]\n\x01garbage\nCaptureRate=abc\nWebServerPort=8080\n"
                "Future=kept\n[Camera Settings]\nCamera2=1\nCamera9=1\n[Elsewhere]\nX=1\n");
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QCOMPARE(s.CaptureRate, int16_t{30});
    QCOMPARE(s.WebServerPort, int16_t{8080});
    // Camera2 is element 1, since the keys count from 1 and the array from 0.
    QCOMPARE(s.Camera[1], int16_t{1});
    QVERIFY(SaveSettings(s, store));
    const QByteArray after = contentsOf(path_);
    for (const QByteArray& kept :
         {QByteArray("; my station\n"), QByteArray("\x01garbage\n"), QByteArray("Future=kept\n"),
          QByteArray("Camera9=1\n"), QByteArray("[Elsewhere]\nX=1\n")}) {
      QVERIFY2(after.contains(kept), kept.constData());
    }
    QVERIFY(after.contains("CaptureRate=30\n"));
  }

  void loadAndSaveIsStable() {
    Settings first;
    IniSettingsStore store(path_);
    LoadSettings(first, store);
    // A text with outer blanks, the last camera and a small number: values that trimming, an index
    // off by one or a fallback to the default would change on the way through the file.
    first.FTPRemoteHost = QStringLiteral(" host ");
    first.Camera[7] = 1;
    first.CaptureRate = 5;
    QVERIFY(SaveSettings(first, store));
    const QByteArray saved = contentsOf(path_);
    Settings second;
    LoadSettings(second, store);
    QVERIFY(SaveSettings(second, store));
    // Saving what was just loaded must give the same bytes, or the file would drift a little with
    // each start and save of the station.
    QCOMPARE(contentsOf(path_), saved);
    QCOMPARE(second.FTPRemoteHost, QStringLiteral(" host "));
    QCOMPARE(second.Camera[7], int16_t{1});
    QCOMPARE(second.CaptureRate, int16_t{5});
  }

  void aSaveReplacesTheFileOnce() {
    // Seeding also creates the directory, which has to be there before the counter can watch it.
    seed(path_, "[Settings]\nScale=60\n");
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    RenameCounter counter(QFileInfo(path_).path());
    QVERIFY(SaveSettings(s, store));
    // One rename for the whole set of keys; a save that wrote key by key would count one for each.
    QCOMPARE(counter.renames(), 1);
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("WebServerPort"),
                        QStringLiteral("8080")));
    // The total goes from 1 to 2, as a single write is a change of its own.
    QCOMPARE(counter.renames(), 2);
  }

  // The text the store refuses comes late in the save order, after keys a save that wrote key by
  // key would already have stored; a read-only file is refused before anything, even for root.
  void failedSaveLeavesTheOldFileByteForByte_data() {
    QTest::addColumn<QString>("lineInDomain");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("line break in a late key") << "x\ny" << false;
    // The domain is empty here, which is its default and can be stored, so the failure comes from
    // the file's permissions alone.
    QTest::newRow("read-only file") << "" << true;
  }
  void failedSaveLeavesTheOldFileByteForByte() {
    QFETCH(QString, lineInDomain);
    QFETCH(bool, readOnly);
    const QByteArray before = "; mine\n[Settings]\nScale=60\nCaptureRate=7\n";
    seed(path_, before);
    if (readOnly) {
      // Renaming over a file asks for write permission on the directory, not on the file. The save
      // fails here just because the store respects the file's own permissions.
      QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther));
    }
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    // CaptureRate comes before RASDomainName in the save order, so a save that stored keys one at
    // a time would leave 12 in place of 7.
    s.CaptureRate = 12;
    s.RASDomainName = lineInDomain;
    QVERIFY(!SaveSettings(s, store));
    QCOMPARE(contentsOf(path_), before);
    QVERIFY(!store.lastError().isEmpty());
  }

  // The web server serves the picture's directory: its default must hold nothing but the
  // station's pictures, whatever directory the program runs from.
  void defaultDirectoryIsTheUsersOwnDataDirectory() {
    Settings s;
    LoadSettings(s, IniSettingsStore(path_));
    const QString data = dir_->path() + QStringLiteral("/data/Vantelo");
    QCOMPARE(s.Directory, data);
    QCOMPARE(s.ImageFilePath, data + QStringLiteral("/tarnix.jpg"));
    // The test does not make this directory, so finding it proves that loading did.
    QVERIFY(QFileInfo(data).isDir());
  }

  void unwritableSettingsDirectoryDoesNotStopTheStation() {
    // A plain file where the settings directory belongs makes the directory impossible to create.
    // Loading must still give the defaults, and the save must report the failure by returning
    // false.
    seed(dir_->path() + QStringLiteral("/config/Palomir"), "a file, not a directory");
    Settings s;
    IniSettingsStore store(path_);
    LoadSettings(s, store);
    QCOMPARE(s.CaptureRate, int16_t{30});
    QVERIFY(!SaveSettings(s, store));
  }

private:
  std::optional<QTemporaryDir> dir_;
  QString path_;
  QString dataDir_;
};

QTEST_GUILESS_MAIN(SettingsLoadSaveTest)
#include "settings_load_save_test.moc"
