// The S3 publisher against a real Ceph RADOS Gateway on 127.0.0.1, read back with plain libcurl:
// what lands in the store, the keys it lands under, readers during overwrites, refusals, a store
// that goes away or stops answering, public and private objects.
#include "ceph_gateway.h"
#include "store_client.h"
#include "transport/s3_publisher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using vantelo::S3Destination;
using vantelo::S3Publisher;
using vantelo::test::CephGateway;
using vantelo::test::StoreClient;
using vantelo::test::testPicture;

namespace {

// A ceiling and not a pause: the QTRY macros return as soon as their condition holds.
constexpr int kPublishTimeoutMs = 20000;
const QStringList kLatest{QStringLiteral("cam/latest.jpg")};

// Lets the overwrite test remember a 16-byte digest for each picture instead of about 100 KiB.
QByteArray md5Of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

// The tests share one gateway and one client, but those that store objects each make a bucket of
// their own, so no object or policy carries over to the next. A test that stops or pauses the
// gateway has to bring it back before it ends, since the tests after it use the same one.
class TestS3Publisher : public QObject {
  Q_OBJECT

private:
  CephGateway Gateway;
  QTemporaryDir Pictures;
  // Made in initTestCase(), because the endpoint's port is known only once the gateway runs.
  std::unique_ptr<StoreClient> Store;
  int Buckets = 0;

  /// A new bucket of the test user's.
  QString newBucket() {
    // Counts up over the whole run, so each data row gets a fresh name too: pictures-1, pictures-2
    // and so on.
    const QString bucket = QStringLiteral("pictures-%1").arg(++Buckets);
    return Store->createBucket(bucket) ? bucket : QString();
  }
  S3Destination destination(const QString& bucket) {
    S3Destination to;
    to.Endpoint = Gateway.endpoint();
    to.AllowPlainHttp = true;
    to.Bucket = bucket;
    to.AccessKey = Gateway.accessKey();
    to.SecretKey = Gateway.secretKey();
    return to;
  }
  static void quick(S3Publisher& publisher) {
    // For tests that make an upload fail: short delays and timeouts let the fault and the recovery
    // both fall within kPublishTimeoutMs. The hanging-store test also counts on the stall lasting
    // about two seconds.
    publisher.setRetryDelays(200, 2000);
    publisher.setTimeouts(5, 2);
  }
  /// Writes `picture` where a station would have written it and returns the file.
  QString written(const QByteArray& picture, const QString& name = QStringLiteral("VTIMG0.JPG")) {
    // The default name is the same each time, so a second call overwrites the file handed to an
    // earlier publish().
    QString file = Pictures.filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(picture) != picture.size()) {
      return {};
    }
    // The file is flushed and closed when `out` goes out of scope, before the caller can pass the
    // path on. An empty path means that the picture could not be written in full.
    return file;
  }

private slots:
  void initTestCase() {
    if (!CephGateway::available()) {
      // A skip here leaves out every test of the class, as does a failed check on the gateway's
      // start below.
      QSKIP("Ceph's monitor, OSD and RADOS Gateway are not installed (scripts/setup.sh)");
    }
    QVERIFY(Gateway.start());
    Store =
        std::make_unique<StoreClient>(Gateway.endpoint(), Gateway.accessKey(), Gateway.secretKey());
  }
  void cleanupTestCase() {
    // The client's kept connection is closed before the gateway at its other end goes away.
    Store.reset();
    Gateway.stop();
  }

  void publishesLatestAndArchiveAsTheyAre() {
    const QString bucket = newBucket();
    S3Publisher publisher;
    publisher.configure(destination(bucket));
    // The spy has to exist before publish(), or it could miss the signal.
    QSignalSpy published(&publisher, &S3Publisher::published);
    const QByteArray picture = testPicture(qsizetype{150} * 1024, 1);
    const QStringList keys{QStringLiteral("cam/latest.jpg"),
                           QStringLiteral("cam/2024-03-09/070503.jpg")};
    publisher.publish(written(picture), keys);
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    QCOMPARE(publisher.fault(), QString());
    // One publish() with two keys gives one signal that carries both, not one for each key.
    QCOMPARE(published.at(0).at(0).toStringList(), keys);
    for (const QString& key : keys) {
      const StoreClient::Reply reply = Store->get(QStringLiteral("/%1/%2").arg(bucket, key));
      QCOMPARE(reply.Status, 200L);
      QVERIFY(reply.Body == picture);
      QCOMPARE(reply.ContentType, QStringLiteral("image/jpeg"));
    }
  }

  void publishesUnderKeysThatNeedEncoding_data() {
    // The rows hold characters that mean something else in a URL or need escaping there: "?" and
    // "#" would end the path, "%" would begin an escape, and letters outside ASCII go as several
    // escaped bytes.
    QTest::addColumn<QString>("key");
    QTest::newRow("colons of a time") << "cam/07:05:03.jpg";
    QTest::newRow("spaces and plus") << "cam/a b+c.jpg";
    QTest::newRow("UTF-8") << QStringLiteral("cam/Stra\u00dfe/\u30ab\u30e1\u30e9.jpg");
    QTest::newRow("reserved characters") << "cam/?#[]@!$&'()*,;=%.jpg";
  }
  void publishesUnderKeysThatNeedEncoding() {
    QFETCH(QString, key);
    const QString bucket = newBucket();
    S3Publisher publisher;
    publisher.configure(destination(bucket));
    QSignalSpy published(&publisher, &S3Publisher::published);
    const QByteArray picture = testPicture(4096, 2);
    // The publisher and StoreClient both get the key unencoded and each encodes it by itself. The
    // picture is found again only if both arrive at the same object.
    publisher.publish(written(picture), {key});
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    // The signal names the key as it was handed in, not in its encoded form.
    QCOMPARE(published.at(0).at(0).toStringList(), QStringList{key});
    QVERIFY(Store->get(QStringLiteral("/%1/%2").arg(bucket, key)).Body == picture);
  }

  void refusesKeysThatWouldLeaveTheirPlace_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("parent segment") << "../other/latest.jpg";
    QTest::newRow("dot segment") << "cam/./latest.jpg";
    QTest::newRow("leading slash") << "/cam/latest.jpg";
    QTest::newRow("control character") << "cam/a\nb.jpg";
  }
  void refusesKeysThatWouldLeaveTheirPlace() {
    QFETCH(QString, key);
    S3Publisher publisher;
    publisher.configure(destination(QStringLiteral("pictures")));
    QSignalSpy faults(&publisher, &S3Publisher::faultChanged);
    QSignalSpy published(&publisher, &S3Publisher::published);
    // A good key stands in front of the bad one. As nothing may be published at all, one unfit key
    // holds back the whole picture.
    publisher.publish(written(testPicture(100, 7)), {QStringLiteral("cam/latest.jpg"), key});
    // Checked without waiting: the fault has to be raised within publish() itself, before any
    // event loop turns.
    QCOMPARE(faults.size(), 1);
    QVERIFY(publisher.fault().contains(QStringLiteral("cannot be sent")));
    // Gives an upload that was started after all the time to show itself.
    QTest::qWait(200);
    QCOMPARE(published.size(), 0);
  }

  void aRefusalIsSaidOnceAndNotRetried_data() {
    // `fault` picks what is broken below; `answer` is the HTTP status and the S3 error code that
    // the fault's text has to contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("answer");
    QTest::newRow("wrong secret") << "secret"
                                  << "403 SignatureDoesNotMatch";
    QTest::newRow("unknown bucket") << "bucket"
                                    << "404 NoSuchBucket";
    QTest::newRow("denying policy") << "policy"
                                    << "403 AccessDenied";
  }
  void aRefusalIsSaidOnceAndNotRetried() {
    QFETCH(QString, fault);
    QFETCH(QString, answer);
    const QString bucket = newBucket();
    const S3Destination right = destination(bucket);
    S3Destination wrong = right;
    if (fault == QLatin1String("secret")) {
      // The access key stays a known one, so the store gets as far as checking the signature and
      // refuses that, not the user.
      wrong.SecretKey += QLatin1Char('x');
    } else if (fault == QLatin1String("bucket")) {
      wrong.Bucket = QStringLiteral("no-such-bucket");
    } else {
      const QByteArray policy =
          QStringLiteral("{\"Version\":\"2012-10-17\",\"Statement\":[{\"Effect\":\"Deny\","
                         "\"Principal\":{\"AWS\":[\"*\"]},\"Action\":[\"s3:PutObject\"],"
                         "\"Resource\":[\"arn:aws:s3:::%1/*\"]}]}")
              .arg(bucket)
              .toUtf8();
      QVERIFY(Store->setPolicy(bucket, policy));
      wrong.Bucket = bucket;
    }
    S3Publisher publisher;
    quick(publisher);
    publisher.configure(wrong);
    QSignalSpy faults(&publisher, &S3Publisher::faultChanged);
    QSignalSpy published(&publisher, &S3Publisher::published);
    publisher.publish(written(testPicture(1000, 3)), kLatest);
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, kPublishTimeoutMs);
    QVERIFY2(publisher.fault().contains(answer), qPrintable(publisher.fault()));
    // The fault's text is meant to be shown, so the secret must not be in it. In the "wrong
    // secret" row the one used is the right one plus an "x", so this check would find that one
    // too.
    QVERIFY(!publisher.fault().contains(Gateway.secretKey()));
    // Neither later pictures nor the retry delay bring another attempt or another word.
    publisher.publish(written(testPicture(1000, 4)), kLatest);
    // The same settings once more do not count as a change and must not set off a new attempt.
    publisher.configure(wrong);
    QTest::qWait(1000);
    QCOMPARE(faults.size(), 1);
    QCOMPARE(published.size(), 0);
    // Here `right` equals `wrong` and the policy still stands, so there is no working destination
    // to go on with.
    if (fault == QLatin1String("policy")) {
      return;
    }
    // Changed settings are tried at once, and the fault is over when they work.
    publisher.configure(right);
    publisher.publish(written(testPicture(1000, 5)), kLatest);
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    QCOMPARE(publisher.fault(), QString());
  }

  void publicReadDecidesWhoMayRead_data() {
    QTest::addColumn<bool>("publicRead");
    QTest::addColumn<long>("anonymousStatus");
    QTest::newRow("public") << true << 200L;
    QTest::newRow("private") << false << 403L;
  }
  void publicReadDecidesWhoMayRead() {
    QFETCH(bool, publicRead);
    QFETCH(long, anonymousStatus);
    const QString bucket = newBucket();
    S3Publisher publisher;
    S3Destination to = destination(bucket);
    to.PublicRead = publicRead;
    publisher.configure(to);
    QSignalSpy published(&publisher, &S3Publisher::published);
    const QByteArray picture = testPicture(2000, 6);
    publisher.publish(written(picture), kLatest);
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    // Empty keys make the client send its requests unsigned, as a stranger's browser would.
    StoreClient anonymous(Gateway.endpoint(), {}, {});
    const StoreClient::Reply reply =
        anonymous.get(QStringLiteral("/%1/cam/latest.jpg").arg(bucket));
    QCOMPARE(reply.Status, anonymousStatus);
    // For the private object the body is the store's error answer, so the comparison has to come
    // out false there; the status alone would not show that no picture was handed out.
    QCOMPARE(reply.Body == picture, publicRead);
  }

  // Each overwrite of the latest key replaces the object whole: a reader polling it every 5 ms
  // gets a picture that was published, never a part of one, and never nothing.
  void readersSeeWholePicturesDuringOverwrites() {
    const QString bucket = newBucket();
    S3Publisher publisher;
    publisher.configure(destination(bucket));
    QSignalSpy published(&publisher, &S3Publisher::published);
    std::mutex lock;
    std::set<QByteArray> sent; // MD5s, guarded by lock
    const auto publishPicture = [&](int seed) {
      // The length changes with the seed as well: 102400 bytes for seed 0, 103450 for seed 150. A
      // mix of two pictures would match no stored digest.
      const QByteArray picture = testPicture(100 * 1024 + seed * 7, seed);
      {
        const std::lock_guard<std::mutex> guard(lock);
        // Entered before publish(), because the reader may fetch the new picture the moment it is
        // in the store and would otherwise count it as wrong.
        sent.insert(md5Of(picture));
      }
      publisher.publish(written(picture), kLatest);
    };
    publishPicture(0);
    // The first picture has to be in place before the reader starts, or its first reads would find
    // no object and count as wrong.
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    // The reader only counts; the checks are made on the test's thread after the join.
    std::atomic<int> wrong{0};
    std::thread reader([&] {
      // A client serves one thread at a time, so the reader does not share Store.
      StoreClient client(Gateway.endpoint(), Gateway.accessKey(), Gateway.secretKey());
      while (reading) {
        const StoreClient::Reply reply =
            client.get(QStringLiteral("/%1/cam/latest.jpg").arg(bucket));
        const std::lock_guard<std::mutex> guard(lock);
        if (reply.Status != 200 || sent.count(md5Of(reply.Body)) == 0) {
          ++wrong;
        }
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    constexpr int kPictures = 150;
    for (int seed = 1; seed <= kPictures; ++seed) {
      publishPicture(seed);
      QTest::qWait(100);
    }
    // Not every picture has to go out: with 150 pictures after the first, more than 75 uploads are
    // enough, as long as no fault is left.
    QTRY_VERIFY_WITH_TIMEOUT(publisher.fault().isEmpty() && published.size() > kPictures / 2,
                             kPublishTimeoutMs);
    reading = false;
    // The thread uses this function's local variables by reference, so it must end before they do.
    reader.join();
    qInfo("%d reads during %lld overwrites", reads.load(),
          static_cast<long long>(published.size()));
    QCOMPARE(wrong.load(), 0);
    // Without enough reads, zero wrong ones would prove nothing.
    QVERIFY(reads > kPictures);
  }

  // The store gone for 20 s while a picture comes every second: the fault is said once, and when
  // the store is back the newest picture alone is published.
  void catchesUpWithTheNewestPictureOnly() {
    const QString bucket = newBucket();
    S3Publisher publisher;
    quick(publisher);
    publisher.configure(destination(bucket));
    QSignalSpy published(&publisher, &S3Publisher::published);
    QSignalSpy faults(&publisher, &S3Publisher::faultChanged);
    // Comes after newBucket(), which needs a gateway that answers.
    Gateway.stopGateway();
    constexpr int kPictures = 20;
    for (int seed = 1; seed <= kPictures; ++seed) {
      // Each picture has the shared latest key and one of its own, so the store shows afterwards
      // which pictures were sent.
      publisher.publish(written(testPicture(20000, 100 + seed)),
                        {QStringLiteral("cam/latest.jpg"), QStringLiteral("cam/%1.jpg").arg(seed)});
      QTest::qWait(1000);
    }
    QCOMPARE(published.size(), 0);
    QVERIFY2(publisher.fault().contains(QStringLiteral("Cannot publish")),
             qPrintable(publisher.fault()));
    // Twenty pictures failed to go out, yet the fault changed once: repeated failures of the same
    // kind stay silent.
    QCOMPARE(faults.size(), 1);
    QVERIFY(Gateway.restartGateway());
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    // Leaves time for an older picture to follow, which the unchanged count then rules out.
    QTest::qWait(500);
    QCOMPARE(published.size(), 1);
    // The second change is the fault being cleared.
    QCOMPARE(faults.size(), 2);
    QCOMPARE(publisher.fault(), QString());
    const QByteArray newest = testPicture(20000, 100 + kPictures);
    QVERIFY(Store->get(QStringLiteral("/%1/cam/latest.jpg").arg(bucket)).Body == newest);
    // The 20 here and the 19 below follow from kPictures and have to change with it.
    QVERIFY(Store->get(QStringLiteral("/%1/cam/20.jpg").arg(bucket)).Body == newest);
    // A picture that was overtaken is dropped together with its own key, not sent later.
    QCOMPARE(Store->get(QStringLiteral("/%1/cam/19.jpg").arg(bucket)).Status, 404L);
  }

  // A store that takes the connection and then answers nothing: the caller's loop goes on at its
  // pace, the stall ends the upload, and the picture goes out once the store answers again.
  void aHangingStoreHoldsUpNothing() {
    const QString bucket = newBucket();
    S3Publisher publisher;
    quick(publisher);
    publisher.configure(destination(bucket));
    QSignalSpy published(&publisher, &S3Publisher::published);
    QSignalSpy faults(&publisher, &S3Publisher::faultChanged);
    publisher.publish(written(testPicture(qsizetype{2} * 1024 * 1024, 200)), kLatest);
    // One upload succeeds first, so the pause hits a publisher that already works and the fault
    // below can only come from the stall.
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 1, kPublishTimeoutMs);
    Gateway.pauseGateway();
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    // The timer fires only while this thread's loop turns. Two seconds at 50 ms make about 40
    // ticks; asking for 20 leaves room for a busy machine.
    tick.start(50);
    const QByteArray last = testPicture(qsizetype{2} * 1024 * 1024, 201);
    publisher.publish(written(last), kLatest);
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, kPublishTimeoutMs);
    QVERIFY2(publisher.fault().contains(QStringLiteral("Cannot publish")),
             qPrintable(publisher.fault()));
    // The stall took two seconds at least; the loop ran all along.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    Gateway.resumeGateway();
    // The second picture arrives without another publish(): the publisher kept it and tried again
    // by itself.
    QTRY_COMPARE_WITH_TIMEOUT(published.size(), 2, kPublishTimeoutMs);
    QVERIFY(Store->get(QStringLiteral("/%1/cam/latest.jpg").arg(bucket)).Body == last);
  }
};

// Runs on a QCoreApplication, which gives the event loop that timers and signals need but no
// display. The .moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestS3Publisher)
#include "test_s3_publisher.moc"
