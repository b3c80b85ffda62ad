// The station's lasting problems: one per source, the start kept while a problem goes on, gone
// when its source works again; the view told once when one begins and once when it ends.
#include "station/lasting_problems.h"

#include "station/station_context.h"
#include "station_fakes.h"

#include <QtTest>

using namespace vantelo;

class LastingProblemsTest : public QObject {
  Q_OBJECT

private slots:
  void aProblemLastsFromItsStartUntilItsSourceWorks() {
    const QDateTime start(QDate(2026, 12, 18), QTime(12, 3, 5));
    LastingProblems problems;
    QVERIFY(problems.summary().english().isEmpty());
    QVERIFY(problems.headline().isEmpty());
    QCOMPARE(problems.report(ProblemSource::Ftp,
                             ShownText::verbatim(QStringLiteral("host not found")), start),
             ProblemChange::Began);
    QCOMPARE(problems.report(ProblemSource::Ftp,
                             ShownText::verbatim(QStringLiteral("host not found")),
                             start.addSecs(30)),
             ProblemChange::None);
    QCOMPARE(problems.report(ProblemSource::Disk, ShownText::verbatim(QStringLiteral("disk full")),
                             start.addSecs(40)),
             ProblemChange::Began);
    // Another reason for the same problem keeps the moment it began.
    QCOMPARE(problems.report(ProblemSource::Ftp,
                             ShownText::verbatim(QStringLiteral("connection refused")),
                             start.addSecs(60)),
             ProblemChange::Changed);
    QCOMPARE(problems.summary().english(),
             QStringLiteral("Disk: disk full (since 12:03:45)\n"
                            "FTP: connection refused (since 12:03:05)"));
    QCOMPARE(problems.headline(), QStringLiteral("Pictures not written: disk full; FTP server "
                                                 "unreachable: connection refused"));
    const std::optional<LastingProblems::Problem> ended = problems.clear(ProblemSource::Ftp);
    QVERIFY(ended);
    QCOMPARE(ProblemEndLine(ProblemSource::Ftp, *ended),
             QStringLiteral("FTP server reachable again, after failing since 12:03:05"));
    QVERIFY(!problems.clear(ProblemSource::Ftp));
    QVERIFY(problems.clear(ProblemSource::Disk));
    QVERIFY(problems.empty());
    QCOMPARE(problems.report(ProblemSource::Ftp, ShownText::verbatim(QStringLiteral("refused")),
                             start.addSecs(90)),
             ProblemChange::Began);
    QCOMPARE(problems.summary().english(), QStringLiteral("FTP: refused (since 12:04:35)"));
  }

  // The journal hears of a problem once when it begins and once when it ends, whatever is
  // reported in between; the window's summary follows every change.
  void theViewIsToldOnceEachWay() {
    test::TestStation station;
    StationContext& ctx = *station.ctx;
    for (const char* reason :
         {"127.0.0.1: Connection refused", "127.0.0.1: Connection refused", "127.0.0.1: Timeout"}) {
      ReportProblem(ctx, ProblemSource::Ftp, ShownText::verbatim(QString::fromLatin1(reason)));
    }
    ClearProblem(ctx, ProblemSource::Ftp);
    ClearProblem(ctx, ProblemSource::Ftp);
    QCOMPARE(station.view.announced.size(), 2);
    QCOMPARE(station.view.announced[0],
             QStringLiteral("FTP server unreachable: 127.0.0.1: Connection refused"));
    QVERIFY(station.view.announced[1].startsWith(QStringLiteral("FTP server reachable again")));
    QCOMPARE(station.view.summaries.size(), 3);
    QVERIFY(station.view.summaries.last().isEmpty());
  }
};

QTEST_GUILESS_MAIN(LastingProblemsTest)
#include "test_lasting_problems.moc"
