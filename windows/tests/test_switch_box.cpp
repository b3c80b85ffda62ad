// The switch box: the rotation order over the camera settings, the real serial line over a
// socat pseudo-terminal pair (the three command bytes, 2400 baud 8N1), and a port that fails.
#include "station/switch_box.h"

#include "station/tests/station_fakes.h"
#include "station/tests/transport/stop_process.h"
#include "windows/qt_serial_line.h"

#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace vantelo;
using namespace vantelo::test;

namespace {

using Cameras = std::array<int16_t, 8>;

/// A pseudo-terminal pair made by socat: the station writes to `a`, the test reads `b`.
class PtyPair {
public:
  // start() returns before socat has made its two links, so call ready() before opening either
  // end. Raw mode without echo passes the bytes through unchanged and sends none of them back to
  // the writer.
  explicit PtyPair(const QString& dir) : a(dir + "/ttyA"), b(dir + "/ttyB") {
    socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                           QStringLiteral("pty,raw,echo=0,link=") + b});
  }
  ~PtyPair() { StopProcess(socat_, 5000); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Looks for both links every 10 ms and gives up with false after 5 seconds, for instance when
  // socat could not start.
  bool ready() {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
      if (QFile::exists(a) && QFile::exists(b)) {
        return true;
      }
      QThread::msleep(10);
    }
    return false;
  }

  const QString a;
  const QString b;

private:
  QProcess socat_;
};

// Collects up to `want` bytes one at a time and returns what it has when the time is up, so a
// short result means a timeout. The descriptor must be non-blocking: a blocking read would hold
// the loop past its deadline. An error counts as "nothing yet" and is tried again.
QByteArray ReadAvailable(int fd, qsizetype want, int timeoutMs = 5000) {
  QByteArray got;
  QDeadlineTimer deadline(timeoutMs);
  while (got.size() < want && !deadline.hasExpired()) {
    char byte = 0;
    if (::read(fd, &byte, 1) == 1) {
      got.append(byte);
    } else {
      QThread::msleep(5);
    }
  }
  return got;
}

} // namespace

class SwitchBoxTest : public QObject {
  Q_OBJECT

private slots:
  // Position 0 of the array is camera 1. The search starts after the current camera and wraps past
  // 8: with 2 and 5 active and 1 current it gives 2, 5, then 2 again. A lone active camera follows
  // itself, only the value 1 counts as active, and 0 means that no camera is.
  void nextActiveCamera_data() {
    QTest::addColumn<Cameras>("cameras");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("sequence");
    QTest::newRow("all active, from 8")
        << Cameras{1, 1, 1, 1, 1, 1, 1, 1} << 8 << QList<int>{1, 2, 3};
    QTest::newRow("only 3 active") << Cameras{0, 0, 1, 0, 0, 0, 0, 0} << 3 << QList<int>{3, 3, 3};
    QTest::newRow("2 and 5 from start-up")
        << Cameras{0, 1, 0, 0, 1, 0, 0, 0} << 1 << QList<int>{2, 5, 2, 5};
    QTest::newRow("-1 is not active") << Cameras{-1, 0, 0, 1, 0, 0, 0, 0} << 1 << QList<int>{4, 4};
    QTest::newRow("none active") << Cameras{0, 0, 0, 0, 0, 0, 0, 0} << 1 << QList<int>{0};
  }
  void nextActiveCamera() {
    QFETCH(Cameras, cameras);
    QFETCH(int, current);
    QFETCH(QList<int>, sequence);
    TestStation station;
    station.settings.Camera = cameras;
    station.ctx->state.switchBox.setCurrentCamera(static_cast<int16_t>(current));
    QList<int> got;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
      // The result becomes the current camera for the next call, so a row checks a whole rotation
      // and not separate steps.
      station.ctx->state.switchBox.setCurrentCamera(NextActiveCamera(*station.ctx));
      got << station.ctx->state.switchBox.currentCamera();
    }
    QCOMPARE(got, sequence);
  }

  void selectorBytes() {
    // The third byte falls as the camera number rises: 0x35 minus the camera, so camera 1 gives
    // 0x34 and camera 8 gives 0x2D.
    const char selectors[] = {0x34, 0x33, 0x32, 0x31, 0x30, 0x2F, 0x2E, 0x2D};
    for (int16_t camera = 1; camera <= 8; ++camera) {
      // The literal is split because a hex escape takes as many hex digits as follow it, and "a"
      // is one: written together, the two bytes would be read as a single number.
      QCOMPARE(SwitchCommand(camera), QByteArray("\x1b"
                                                 "a") +
                                          QByteArray(1, selectors[camera - 1]));
    }
    QVERIFY(SwitchCommand(0).isEmpty());
    QVERIFY(SwitchCommand(9).isEmpty());
  }

  // A number counts from 1 while the device names count from 0, so 4 gives ttyS3, with blanks
  // around it ignored. A path is kept as it is; 0 and text that is neither give an empty path.
  void commPortNamesTheDevice_data() {
    QTest::addColumn<QString>("commPort");
    QTest::addColumn<QString>("device");
    QTest::newRow("port 1") << "1"
                            << "/dev/ttyS0";
    QTest::newRow("port 4") << " 4 "
                            << "/dev/ttyS3";
    QTest::newRow("device path") << "/dev/ttyUSB0"
                                 << "/dev/ttyUSB0";
    QTest::newRow("no port") << "0"
                             << "";
    QTest::newRow("junk") << "com"
                          << "";
  }
  void commPortNamesTheDevice() {
    QFETCH(QString, commPort);
    QTEST(QtSerialLine::devicePath(commPort), "device");
  }

  void commandsReachTheBox() {
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
      QSKIP("socat is not installed");
    }
    // The directory is declared before the pair, so socat is stopped before the directory holding
    // its links is removed.
    QTemporaryDir dir;
    PtyPair pty(dir.path());
    QVERIFY(pty.ready());
    // O_NONBLOCK is what lets ReadAvailable keep its deadline; O_NOCTTY keeps the terminal from
    // becoming the test's controlling terminal.
    const int box = ::open(QFile::encodeName(pty.b).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    QVERIFY(box >= 0);
    QtSerialLine line;
    for (int16_t camera = 1; camera <= 8; ++camera) {
      QVERIFY(line.send(pty.a, SwitchCommand(camera)));
      QCOMPARE(ReadAvailable(box, 3), SwitchCommand(camera));
    }
    QCOMPARE(ReadAvailable(box, 1, 100), QByteArray()); // nothing more than the commands
    ::close(box);

    // The line as the box sees it while the port is open.
    QSerialPort port(pty.a);
    QVERIFY(QtSerialLine::openForSwitchBox(port));
    // The settings are read back from the open port's own descriptor. CSIZE is a field of several
    // bits, so it is masked out and compared whole; the second mask shows no parity, one stop bit
    // and no hardware flow control.
    termios settings{};
    QCOMPARE(::tcgetattr(static_cast<int>(port.handle()), &settings), 0);
    QCOMPARE(cfgetospeed(&settings), speed_t{B2400});
    QCOMPARE(settings.c_cflag & CSIZE, tcflag_t{CS8});
    QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t{0});
  }

  // An operator learns that the cameras stopped switching, and that they switch again, from one
  // line each with the reason; a port that stays broken does not say it at every picture.
  void aFailingPortIsSaidOnceWhenItFailsAndOnceWhenItWorksAgain() {
    TestStation station;
    station.settings.CommPort = QStringLiteral("/dev/ttyUSB0");
    // Builds the list afresh from the captions at each call, so the checks below see what was
    // added since.
    const auto switchBoxLines = [&station] {
      QStringList lines;
      for (const QString& caption : station.view.captions) {
        if (caption.contains(QStringLiteral("Switch box"))) {
          lines << caption;
        }
      }
      return lines;
    };
    SelectCamera(*station.ctx, 1);
    QCOMPARE(switchBoxLines(), QStringList());
    station.serial.failure = QStringLiteral("Permission denied");
    SelectCamera(*station.ctx, 2);
    // The second failure in a row adds no line, so the comparison below still expects exactly one.
    SelectCamera(*station.ctx, 3);
    QCOMPARE(switchBoxLines(),
             QStringList{QStringLiteral(" Switch box: port /dev/ttyUSB0 cannot be written "
                                        "(Permission denied); cameras are not switched")});
    QCOMPARE(station.ctx->state.shown.statusText.english(), switchBoxLines().constLast());
    station.serial.failure.clear();
    SelectCamera(*station.ctx, 4);
    // Camera 4 brings the recovery line and camera 5 adds nothing, which keeps the count at 2.
    SelectCamera(*station.ctx, 5);
    QCOMPARE(switchBoxLines().size(), 2);
    QCOMPARE(switchBoxLines().constLast(),
             QStringLiteral(" Switch box: port /dev/ttyUSB0 works again"));
  }

  void missingPortStillWaitsTheDwell() {
    TestStation station;
    station.settings.Cycle = 25;
    station.settings.CommPort = QStringLiteral("/nonexistent/tty");
    QtSerialLine line;
    QVERIFY(!line.send(station.settings.CommPort, SwitchCommand(1)));
    // The system's reason, for the status line.
    QVERIFY2(line.lastError().contains(QStringLiteral("No such file")),
             qPrintable(line.lastError()));
    SelectCamera(*station.ctx, 1);
    QCOMPARE(station.view.waits, std::vector<int>{25});
    // Camera 0 has an empty command, so the one command sent for camera 1 stays the only one.
    SelectCamera(*station.ctx, 0);
    QCOMPARE(station.serial.sent.size(), size_t{1});
  }
};

// No widget is made here, so an application without a GUI is enough and the test needs no display.
QTEST_GUILESS_MAIN(SwitchBoxTest)
#include "test_switch_box.moc"
