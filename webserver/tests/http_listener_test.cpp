#include "webserver/tests/test_client.h"

#include <QTcpSocket>
#include <QTest>

using namespace vantelo;
using namespace vantelo::test;

// The listener gathers what is handed over into few sends; these tests hold it to passing every
// byte on, in order, and to never keeping bytes back while the event loop waits.

class HttpListenerTest : public QObject {
  Q_OBJECT

private slots:
  void handedOverDataArrivesWhileConnectionStaysOpen();
  void piecesArriveInOrder_data();
  void piecesArriveInOrder();
};

namespace {

/// A listener on a port the system picks, with the connection it accepted.
struct Listening {
  Listening() {
    QObject::connect(&listener, &TcpListener::connectionOpened,
                     [this](ConnectionRef connection) { accepted = connection; });
    listener.setLocalPort(0);
    listener.setListening(true);
    client.connectToHost(QHostAddress::LocalHost, listener.localPort());
  }

  bool waitAccepted() {
    return pollUntil([&] { return accepted.id != 0; });
  }

  TcpListener listener;
  QTcpSocket client;
  ConnectionRef accepted;
  QByteArray received;
};

} // namespace

void HttpListenerTest::handedOverDataArrivesWhileConnectionStaysOpen() {
  Listening l;
  QVERIFY(l.waitAccepted());
  QCOMPARE(l.listener.dataToSend(l.accepted, "HTTP/1.0 200 OK\r\n"), 0);
  QVERIFY(pollUntil([&] {
    l.received += l.client.readAll();
    return l.received.size() >= 17;
  }));
  QCOMPARE(l.received, QByteArray("HTTP/1.0 200 OK\r\n"));
  QCOMPARE(l.client.state(), QAbstractSocket::ConnectedState);
}

void HttpListenerTest::piecesArriveInOrder_data() {
  QTest::addColumn<QList<qsizetype>>("sizes");
  QTest::newRow("lines") << QList<qsizetype>{17, 26, 2, 40, 1};
  QTest::newRow("lines then chunks") << QList<qsizetype>{17, 26, 2, 16384, 16384, 1};
  QTest::newRow("short between long") << QList<qsizetype>{3000, 5, 2047, 2048, 7, 16384, 9};
  QTest::newRow("more than a buffer") << QList<qsizetype>(12, 16384);
}

void HttpListenerTest::piecesArriveInOrder() {
  QFETCH(QList<qsizetype>, sizes);
  Listening l;
  QVERIFY(l.waitAccepted());
  QByteArray expected;
  for (const qsizetype size : sizes) {
    QByteArray piece = patternBytes(size + expected.size()).mid(expected.size());
    // Retried like the request side does when the buffer is full.
    while (l.listener.dataToSend(l.accepted, piece) == TcpListener::kErrorWouldBlock) {
      expected += piece.left(l.listener.bytesSent(l.accepted));
      piece.remove(0, l.listener.bytesSent(l.accepted));
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
      l.received += l.client.readAll();
    }
    expected += piece;
  }
  l.listener.setConnected(l.accepted, false);
  QVERIFY(pollUntil([&] {
    l.received += l.client.readAll();
    return l.client.state() == QAbstractSocket::UnconnectedState;
  }));
  l.received += l.client.readAll();
  QCOMPARE(l.received.size(), expected.size());
  QVERIFY(l.received == expected);
}

QTEST_GUILESS_MAIN(HttpListenerTest)
#include "http_listener_test.moc"
