// Notifications to the service manager over a datagram socket the test binds, as systemd does:
// a path socket and one in the abstract namespace, and nothing at all without NOTIFY_SOCKET.
#include "station/service_notifier.h"

#include "notify_socket.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vantelo;
using vantelo::test::NotifySocket;

// Binds a datagram socket, puts its name and the watchdog values into the environment and then
// builds a ServiceNotifier, so that what the notifier sends can be read back as messages. The
// environment has to be complete before the construction, because the notifier reads it then and
// takes its variables out again. Since the environment belongs to the whole process, each test
// sets or unsets NOTIFY_SOCKET itself and relies on nothing an earlier test left.
class ServiceNotifierTest : public QObject {
  Q_OBJECT

private slots:
  void readinessStoppingAndTheHeartbeat_data() {
    QTest::addColumn<bool>("abstract");
    QTest::newRow("path") << false;
    QTest::newRow("abstract") << true;
  }

  void readinessStoppingAndTheHeartbeat() {
    QFETCH(bool, abstract);
    QTemporaryDir directory;
    // An abstract name lives outside the file system, so the temporary directory cannot make it
    // unique; the process number keeps two runs at the same time apart.
    const QByteArray name = abstract
                                ? QByteArray("@vantelo-test-") + QByteArray::number(::getpid())
                                : QFile::encodeName(directory.filePath(QStringLiteral("notify")));
    NotifySocket socket(name);
    QVERIFY(socket.bound());
    qputenv("NOTIFY_SOCKET", name);
    qputenv("WATCHDOG_USEC", "100000");
    qputenv("WATCHDOG_PID", QByteArray::number(::getpid()));

    ServiceNotifier notifier;
    // Programs the station starts must not speak for it.
    QVERIFY(qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"));
    QVERIFY(qEnvironmentVariableIsEmpty("WATCHDOG_USEC"));

    notifier.ready(QStringLiteral(" Next capture in 5 seconds"));
    // The blank in front of the station's status text is dropped, and readiness and status travel
    // as one datagram.
    QCOMPARE(socket.messages().value(0), QByteArray("READY=1\nSTATUS=Next capture in 5 seconds\n"));
    QTRY_VERIFY_WITH_TIMEOUT(socket.messages().contains("WATCHDOG=1"), 2000);
    notifier.status(QStringLiteral("Capturing every 10 s, last picture 12:00:03"));
    QTRY_VERIFY_WITH_TIMEOUT(
        socket.messages().contains("STATUS=Capturing every 10 s, last picture 12:00:03\n"), 2000);
    notifier.stopping();
    QTRY_COMPARE_WITH_TIMEOUT(socket.messages().constLast(), QByteArray("STOPPING=1"), 2000);
  }

  void aHeartbeatForAnotherProcessIsNotSent() {
    QTemporaryDir directory;
    const QByteArray name = QFile::encodeName(directory.filePath(QStringLiteral("notify")));
    NotifySocket socket(name);
    qputenv("NOTIFY_SOCKET", name);
    qputenv("WATCHDOG_USEC", "20000");
    qputenv("WATCHDOG_PID", "1");
    ServiceNotifier notifier;
    notifier.ready(QString());
    // 100 ms is five times the watchdog's 20 ms, so a heartbeat sent in spite of the other process
    // number would be in the list.
    QTest::qWait(100);
    QCOMPARE(socket.messages(), QByteArrayList{"READY=1\n"});
  }

  void withoutASocketNothingIsSent() {
    qunsetenv("NOTIFY_SOCKET");
    ServiceNotifier notifier;
    QVERIFY(!notifier.send("READY=1"));
  }
};

QTEST_GUILESS_MAIN(ServiceNotifierTest)
#include "test_service_notifier.moc"
