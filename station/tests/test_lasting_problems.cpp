// The station's lasting problems: one per source, the start kept while a problem goes on, gone
// when its source works again.
#include "station/lasting_problems.h"

#include <QtTest>

using namespace vantelo;

class LastingProblemsTest : public QObject {
  Q_OBJECT

private slots:
  void aProblemLastsFromItsStartUntilItsSourceWorks() {
    const QDateTime start(QDate(2026, 12, 18), QTime(12, 3, 5));
    LastingProblems problems;
    QVERIFY(problems.summary().isEmpty());
    QVERIFY(problems.report(ProblemSource::Ftp, QStringLiteral("host not found"), start));
    QVERIFY(
        !problems.report(ProblemSource::Ftp, QStringLiteral("host not found"), start.addSecs(30)));
    QVERIFY(problems.report(ProblemSource::Disk, QStringLiteral("disk full"), start.addSecs(40)));
    // Another reason for the same problem keeps the moment it began.
    QVERIFY(problems.report(ProblemSource::Ftp, QStringLiteral("connection refused"),
                            start.addSecs(60)));
    QCOMPARE(problems.summary(), QStringLiteral("Disk: disk full (since 12:03:45)\n"
                                                "FTP: connection refused (since 12:03:05)"));
    QVERIFY(problems.clear(ProblemSource::Ftp));
    QVERIFY(!problems.clear(ProblemSource::Ftp));
    QVERIFY(problems.clear(ProblemSource::Disk));
    QVERIFY(problems.empty());
    QVERIFY(problems.report(ProblemSource::Ftp, QStringLiteral("refused"), start.addSecs(90)));
    QCOMPARE(problems.summary(), QStringLiteral("FTP: refused (since 12:04:35)"));
  }
};

QTEST_GUILESS_MAIN(LastingProblemsTest)
#include "test_lasting_problems.moc"
