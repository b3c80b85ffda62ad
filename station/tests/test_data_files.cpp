// The program's read-only files beside it in the build tree, or in share/vantelo of the tree it
// is installed in.
#include "station/data_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantelo;

// Checks where DataFilePath looks for a read-only file, given the directory of the program and the
// file's name. Each row builds a fresh temporary tree, puts empty files in one place, both or
// neither, and compares the returned path with the one expected. A file beside the program wins,
// and the same path is returned when neither exists.
class DataFilesTest : public QObject {
  Q_OBJECT

private slots:
  void foundBesideTheProgramOrInTheInstallTree_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // relative to the tree's top
    QTest::newRow("build tree") << true << false << "bin/camera.wav";
    QTest::newRow("install tree") << false << true << "share/vantelo/camera.wav";
    QTest::newRow("both: beside wins") << true << true << "bin/camera.wav";
    QTest::newRow("neither: named beside") << false << false << "bin/camera.wav";
  }

  void foundBesideTheProgramOrInTheInstallTree() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir tree;
    // Both directories exist in every row, so the result can depend only on the file itself, and
    // touch can open its files, since QFile creates no directories.
    QDir(tree.path()).mkpath(QStringLiteral("bin"));
    QDir(tree.path()).mkpath(QStringLiteral("share/vantelo"));
    const auto touch = [&](const QString& path) {
      QFile file(tree.filePath(path));
      QVERIFY(file.open(QIODevice::WriteOnly));
    };
    if (beside) {
      touch(QStringLiteral("bin/camera.wav"));
    }
    if (installed) {
      touch(QStringLiteral("share/vantelo/camera.wav"));
    }
    QCOMPARE(DataFilePath(tree.filePath(QStringLiteral("bin")), QStringLiteral("camera.wav")),
             tree.filePath(expected));
  }
};

QTEST_GUILESS_MAIN(DataFilesTest)
#include "test_data_files.moc"
