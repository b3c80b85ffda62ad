// An upload on the kept connection must never wait out one of libcurl's idle seconds. The stall
// shows when the server's reply is already there as libcurl looks for it, so this test makes
// that the rule: the server shares the test's one CPU and the client runs at the lowest
// priority, so the server answers before the client thread runs on. The figure itself is
// measured by bench/ftp_bench.sh; this bound is far above it and far below the stall.
#include "ftp_test_server.h"
#include "transport/ftp_curl_control.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

using vantelo::CurlFtpControl;
using vantelo::FtpError;
using vantelo::FtpUpload;
using vantelo::test::FtpTestServer;

class TestFtpUploadStall : public QObject {
  Q_OBJECT

private slots:
  void uploadsOnTheKeptConnectionTakeMillisecondsNotSeconds() {
    // Threads and processes started from here on inherit the CPU and the priority.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<size_t>(sched_getcpu()), &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    FtpTestServer server;
    QVERIFY(server.start());
    QCOMPARE(setpriority(PRIO_PROCESS, 0, 19), 0);

    QTemporaryDir local;
    QFile image(local.filePath(QStringLiteral("image.jpg")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(qsizetype{10} * 1024, 'x'));
    image.close();

    CurlFtpControl ftp;
    const FtpUpload files{image.fileName(), QStringLiteral("webcam.jpg"), false};
    QCOMPARE(ftp.logon(server.account()), FtpError::None);
    std::vector<std::chrono::milliseconds> took;
    for (int i = 0; i < 9; ++i) {
      const auto start = std::chrono::steady_clock::now();
      QCOMPARE(ftp.upload(files), FtpError::None);
      took.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start));
    }
    std::nth_element(took.begin(), took.begin() + 4, took.end());
    QVERIFY2(took[4] < std::chrono::milliseconds(400),
             qPrintable(QStringLiteral("median upload %1 ms").arg(took[4].count())));
  }
};

QTEST_GUILESS_MAIN(TestFtpUploadStall)
#include "test_ftp_upload_stall.moc"
