/*
 * Runs IniSettingsStore against real files: how a key is found, which bytes a write leaves behind,
 * and what a failed write must not touch. Before each test init() makes a new temporary directory
 * and a store path below it where nothing exists yet. Most tests seed raw bytes, read or write
 * through the store and then compare the whole file, so a stray change to a neighbouring line
 * fails them as well.
 */
#include "settings/ini_settings_store.h"
#include "settings/tests/settings_test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using vantelo::IniSettingsStore;
using vantelo::test::contentsOf;
using vantelo::test::seed;

class IniSettingsStoreTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before each test slot. emplace() destroys the previous QTemporaryDir, which
  // deletes its files, before the new one is made, so no test sees another's store.
  void init() {
    dir_.emplace();
    QVERIFY(dir_->isValid());
    // The Palomir directory is not created here; a first write has to make it.
    path_ = dir_->path() + QStringLiteral("/Palomir/Vantelo.ini");
  }

  void fileLivesUnderTheConfigurationDirectory() {
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
    // The "/" in the application name separates a directory from the file's base name.
    QCOMPARE(IniSettingsStore::filePathFor(QStringLiteral("Palomir/Vantelo")), path_);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir_->path().toUtf8());
    // Without XDG_CONFIG_HOME the path falls back to .config below HOME, so HOME is pointed at the
    // temporary directory for this check and put back afterwards.
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(IniSettingsStore::filePathFor(QStringLiteral("Palomir/Vantelo")),
             dir_->path() + QStringLiteral("/.config/Palomir/Vantelo.ini"));
    qputenv("HOME", home);
  }

  void missingFileAndKeyYieldTheDefault() {
    IniSettingsStore store(path_);
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")),
             QStringLiteral("1"));
    // The second case has the file and the section but not the key, and must give the default just
    // as a missing file does.
    seed(path_, "[Settings]\nOther=2\n");
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")),
             QStringLiteral("1"));
  }

  void firstWriteCreatesAPrivatePlainFile() {
    IniSettingsStore store(path_);
    // The text has blanks at both ends, "=", brackets, a backslash and a non-ASCII letter. It must
    // land in the file unquoted and unescaped, with the ü as its two UTF-8 bytes c3 bc.
    QVERIFY(store.write(QStringLiteral("FTP Options"), QStringLiteral("FTPPassword"),
                        QStringLiteral(" p=w [x]\\ ü ")));
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("60")));
    QCOMPARE(contentsOf(path_),
             QByteArray("[FTP Options]\nFTPPassword= p=w [x]\\ \xc3\xbc \n[Settings]\nScale=60\n"));
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(path_).constData(), &info), 0);
    // The file holds passwords as plain text, so the owner alone may read it, and its directory is
    // closed to others too. The mask 0777 drops the file type bits that st_mode also carries.
    QCOMPARE(info.st_mode & 0777u, 0600u);
    QCOMPARE(stat(QFile::encodeName(QFileInfo(path_).path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777u, 0700u);
  }

  void readsWhatAUserWrote() {
    // Section and key match without regard to case, and the blank before "=" is not part of the
    // key. Blanks after "=" belong to the text, while the CR of the line end does not. Lines
    // without "=" or without a key are passed over, and of two Scale lines the first counts: 60,
    // not 1.
    seed(path_, "; edited by hand\r\n[ftp options]\r\nftppassword =  secret \r\n"
                "[Settings]\nbroken line\n=no key\nScale=60\nScale=1\n");
    IniSettingsStore store(path_);
    QCOMPARE(store.read(QStringLiteral("FTP Options"), QStringLiteral("FTPPassword"), QString()),
             QStringLiteral("  secret "));
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Scale"), QString()),
             QStringLiteral("60"));
  }

  // Some editors start a UTF-8 file with a byte-order mark; the first section still counts.
  void byteOrderMarkIsReadPastAndKept() {
    seed(path_, "\xEF\xBB\xBF[Settings]\nScale=60\n");
    IniSettingsStore store(path_);
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Scale"), QString()),
             QStringLiteral("60"));
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")));
    QCOMPARE(contentsOf(path_), QByteArray("\xEF\xBB\xBF[Settings]\nScale=1\n"));
  }

  void textThatIsNotUtf8IsReadAsLatin1() {
    // The byte e9 followed by a line feed is not valid UTF-8, so the text is taken as Latin-1,
    // where e9 is é.
    seed(path_, "[Settings]\nKey=caf\xe9\n");
    IniSettingsStore store(path_);
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Key"), QString()),
             QStringLiteral("caf\u00e9"));
  }

  // Saved back unchanged it keeps its bytes; only a changed text is written as UTF-8.
  void textThatIsNotUtf8KeepsItsBytesUntilChanged() {
    const QByteArray before = "[Picture]\nCaption=caf\xe9 %H:%M\n";
    seed(path_, before);
    IniSettingsStore store(path_);
    const QString caption = store.read(QStringLiteral("Picture"), QStringLiteral("Caption"), {});
    // Writes back exactly the text that was read. The store must notice that nothing changed, or
    // the single byte e9 would become c3 a9.
    QVERIFY(store.write(QStringLiteral("Picture"), QStringLiteral("Caption"), caption));
    QCOMPARE(contentsOf(path_), before);
    QVERIFY(store.write(QStringLiteral("Picture"), QStringLiteral("Caption"),
                        caption + QStringLiteral("!")));
    QCOMPARE(contentsOf(path_), QByteArray("[Picture]\nCaption=caf\xc3\xa9 %H:%M!\n"));
  }

  void writeKeepsEverythingElseByteForByte() {
    const QByteArray before = "; comment\n[Settings]\ngarbage \xff line\nCaptureRate=abc\n"
                              "Unknown=kept\n\n[Other Program]\nX=1\n";
    seed(path_, before);
    IniSettingsStore store(path_);
    // An existing key is replaced on its own line. The new key Scale goes after the section's last
    // line, Unknown=kept, and before the blank line that sets off the next section.
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("CaptureRate"),
                        QStringLiteral("30")));
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")));
    QCOMPARE(contentsOf(path_), QByteArray("; comment\n[Settings]\ngarbage \xff line\n"
                                           "CaptureRate=30\nUnknown=kept\nScale=1\n\n"
                                           "[Other Program]\nX=1\n"));
  }

  // Line ends become LF, but a line's own last CR survives any number of saves.
  void lineEndingInACarriageReturnKeepsItAcrossWrites() {
    // In "x\r\r\n" the second CR belongs to the line end and the first to the text. Writing the
    // line as "x\r\n" would make the next read take that CR for a line end and lose it, which is
    // why two writes follow.
    seed(path_, "[Settings]\r\nNote=x\r\r\nScale=1\r\n");
    IniSettingsStore store(path_);
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("60")));
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("2")));
    QCOMPARE(contentsOf(path_), QByteArray("[Settings]\nNote=x\r\r\nScale=2\n"));
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Note"), QString()),
             QStringLiteral("x\r"));
  }

  void eachWriteReplacesTheFileWhole() {
    seed(path_, "[Settings]\nScale=1\n");
    // The open handle stays on the old file's data, so it tells a rename apart from a rewrite in
    // place, which would change what it reads.
    QFile reader(path_);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    IniSettingsStore store(path_);
    QVERIFY(store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("60")));
    // A reader of the old file still sees it whole: the new one was renamed over it.
    QCOMPARE(reader.readAll(), QByteArray("[Settings]\nScale=1\n"));
    QCOMPARE(contentsOf(path_), QByteArray("[Settings]\nScale=60\n"));
    // QDir::Hidden lists dot files as well, so a temporary file left behind under such a name
    // fails the test.
    QCOMPARE(QDir(QFileInfo(path_).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Vantelo.ini")});
  }

  // A full disk, simulated with a file-size limit (which holds for root too).
  void failedWriteLeavesTheStoreIntact() {
    const QByteArray before = "[Settings]\nScale=1\n";
    seed(path_, before);
    IniSettingsStore store(path_);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process; once ignored, the
    // write call returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Lowers the soft limit to 8 bytes, less than the 20 of "[Settings]\nScale=60\n". The hard
    // limit stays as it was, so the soft one can be raised again without privileges.
    tiny.rlim_cur = 8;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written =
        store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("60"));
    // Limit and handler are restored before the checks, because a failing QVERIFY returns at once
    // and would leave them in force for the rest of the run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!written);
    QCOMPARE(contentsOf(path_), before);
  }

  void textWithALineBreakIsRefused() {
    seed(path_, "[Settings]\nScale=1\n");
    IniSettingsStore store(path_);
    // Stored as it is, this text would break into three lines and bring in its own section header
    // and Scale key.
    QVERIFY(!store.write(QStringLiteral("FTP Options"), QStringLiteral("FTPRemoteFile"),
                         QStringLiteral("x\n[Settings]\nScale=60")));
    QCOMPARE(contentsOf(path_), QByteArray("[Settings]\nScale=1\n"));
  }

  // The settings directory cannot be made (a file stands in its place): writes fail, reads give
  // the defaults, nothing is destroyed.
  void unwritableDirectoryFailsTheWrite() {
    seed(dir_->path() + QStringLiteral("/Palomir"), "not a directory");
    IniSettingsStore store(path_);
    QVERIFY(!store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")));
    // The default "d" differs from the "1" of the failed write, so a store that kept the refused
    // text in memory would be caught.
    QCOMPARE(store.read(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(contentsOf(dir_->path() + QStringLiteral("/Palomir")), QByteArray("not a directory"));
  }

  // A store that exists but cannot be read is never replaced by one that lost its keys.
  void unreadableStoreIsNotReplaced() {
    QVERIFY(QDir().mkpath(path_)); // a directory where the file should be cannot be read
    IniSettingsStore store(path_);
    QVERIFY(!store.write(QStringLiteral("Settings"), QStringLiteral("Scale"), QStringLiteral("1")));
    QVERIFY(QFileInfo(path_).isDir());
  }

private:
  // Optional so that init() can replace the directory for each test; QTemporaryDir cannot be
  // assigned.
  std::optional<QTemporaryDir> dir_;
  QString path_;
};

QTEST_GUILESS_MAIN(IniSettingsStoreTest)
#include "ini_settings_store_test.moc"
