// Stations publishing into a real Ceph RADOS Gateway on 127.0.0.1 through the S3 publisher: the
// keys they name from [S3], four stations into one bucket each under its own name, and a store
// that refuses said in the status line and the journal, once, without the secret.
#include "ceph_gateway.h"
#include "station/picture_publishing.h"
#include "station/station.h"
#include "station/station_log.h"
#include "station_fakes.h"
#include "store_client.h"
#include "transport/s3_publisher.h"
#include "transport/s3_request.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

constexpr int kPublishTimeoutMs = 30000;

/// A station on the virtual camera that captures every second and publishes into `bucket`.
struct PublishingStation {
  PublishingStation(const CephGateway& gateway, const QString& bucket, const QString& name,
                    const QString& secretKey, StationLog* log = nullptr) {
    UseDrivers("virtual:rgb24-160x120");
    RecordedParts recorded({
        {QStringLiteral("Settings/AutoStart"), QStringLiteral("True")},
        {QStringLiteral("Settings/CaptureRate"), QStringLiteral("1")},
        {QStringLiteral("Settings/SoundSetting"), QStringLiteral("False")},
        {QStringLiteral("Settings/TargetDirectoryOfImage"), image},
        {QStringLiteral("S3/Enabled"), QStringLiteral("True")},
        {QStringLiteral("S3/Endpoint"), gateway.endpoint()},
        {QStringLiteral("S3/AllowPlainHttp"), QStringLiteral("True")},
        {QStringLiteral("S3/Bucket"), bucket},
        {QStringLiteral("S3/AccessKey"), gateway.accessKey()},
        {QStringLiteral("S3/SecretKey"), secretKey},
        {QStringLiteral("S3/ArchiveKey"), QStringLiteral("STATION/%Y-%m-%d/%H%M%S.jpg")},
        {QStringLiteral("S3/StationName"), name},
    });
    StationParts& parts = recorded.parts;
    auto publisher = std::make_unique<S3Publisher>();
    publisher->setRetryDelays(200, 1000);
    parts.publisher = std::move(publisher);
    parts.programDirectory = dir.path();
    parts.log = log;
    station = std::make_unique<Station>(std::move(parts));
  }

  QByteArray localPicture() const {
    QFile file(image);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString image = dir.filePath(QStringLiteral("tarnix.jpg"));
  std::unique_ptr<Station> station;
};

/// The keys under `prefix` in the bucket's listing.
int keysUnder(StoreClient& store, const QString& bucket, const QString& prefix) {
  const QByteArray listing = store
                                 .request("GET", QLatin1Char('/') + bucket, {}, {},
                                          s3CanonicalQuery({{"prefix", prefix.toStdString()}}))
                                 .Body;
  return static_cast<int>(listing.count("<Key>"));
}

} // namespace

class StationS3Test : public QObject {
  Q_OBJECT

private:
  CephGateway Gateway;
  std::unique_ptr<StoreClient> Store;

private slots:
  void initTestCase() {
    if (!CephGateway::available()) {
      QSKIP("Ceph's monitor, OSD and RADOS Gateway are not installed (scripts/setup.sh)");
    }
    QVERIFY(Gateway.start());
    Store =
        std::make_unique<StoreClient>(Gateway.endpoint(), Gateway.accessKey(), Gateway.secretKey());
    QVERIFY(Store->createBucket(QStringLiteral("stations")));
  }
  void cleanupTestCase() {
    Store.reset();
    Gateway.stop();
  }

  void keysAreNamedFromTheSettings_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("key");
    QTest::newRow("latest") << "STATION/latest.jpg"
                            << "roof"
                            << "roof/latest.jpg";
    QTest::newRow("archive") << "STATION/%Y-%m-%d/%H%M%S.jpg"
                             << "roof"
                             << "roof/2024-03-09/070503.jpg";
    QTest::newRow("time with colons") << "STATION/%H:%M.jpg"
                                      << "a b"
                                      << "a b/07:05.jpg";
    QTest::newRow("a percent in the name stays") << "STATION.jpg"
                                                 << "100%Y"
                                                 << "100%Y.jpg";
    QTest::newRow("host name by default") << "STATION/latest.jpg"
                                          << "" << QSysInfo::machineHostName() + "/latest.jpg";
  }
  void keysAreNamedFromTheSettings() {
    QFETCH(QString, pattern);
    QFETCH(QString, station);
    QFETCH(QString, key);
    Settings settings;
    settings.S3LatestKey = pattern;
    settings.S3StationName = station;
    QCOMPARE(S3KeysOf(settings, QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3))), QStringList{key});
  }

  // Four stations, as four instances of the service would be, share one bucket: each publishes
  // its latest picture and its archive under its own name, and what the store holds at the end
  // is each station's last picture.
  void fourStationsShareABucket() {
    const QStringList names{QStringLiteral("harbour"), QStringLiteral("school"),
                            QStringLiteral("roof"), QStringLiteral("gate")};
    std::vector<std::unique_ptr<PublishingStation>> stations;
    for (const QString& name : names) {
      stations.push_back(std::make_unique<PublishingStation>(Gateway, QStringLiteral("stations"),
                                                             name, Gateway.secretKey()));
      QVERIFY(stations.back()->station->start());
    }
    for (const QString& name : names) {
      QTRY_VERIFY_WITH_TIMEOUT(keysUnder(*Store, QStringLiteral("stations"), name + '/') >= 3,
                               kPublishTimeoutMs);
    }
    for (auto& publishing : stations) {
      publishing->station->stop();
    }
    for (size_t i = 0; i < stations.size(); ++i) {
      const QByteArray last = stations[i]->localPicture();
      QVERIFY(last.startsWith("\xFF\xD8"));
      const QString latest = QStringLiteral("/stations/%1/latest.jpg").arg(names[int(i)]);
      QTRY_VERIFY_WITH_TIMEOUT(Store->get(latest).Body == last, kPublishTimeoutMs);
    }
  }

  // A store that refuses is said once in the status line and the journal, with the store's code,
  // and never with the secret key; the station captures on.
  void aRefusalIsSaidOnceInStatusAndJournal() {
    QTemporaryFile journal;
    QVERIFY(journal.open());
    StationLog log(journal.handle(), StationLog::Style::Journal);
    const QString wrongSecret = QStringLiteral("wrong-secret-for-the-test");
    PublishingStation publishing(Gateway, QStringLiteral("stations"), QStringLiteral("refused"),
                                 wrongSecret, &log);
    log.maskPasswordsOf(publishing.station->settings());
    Station& station = *publishing.station;
    QSignalSpy status(&station, &Station::statusChanged);
    QVERIFY(station.start());
    const auto saidFault = [&] {
      int count = 0;
      for (const QList<QVariant>& change : status) {
        count += change.value(0).toString().contains(QStringLiteral("SignatureDoesNotMatch"));
      }
      return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(saidFault(), 1, kPublishTimeoutMs);
    // Later pictures are taken and written, and the fault is not said again.
    QFile::remove(publishing.image);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(publishing.image), 10000);
    QTest::qWait(1500);
    QCOMPARE(saidFault(), 1);
    station.stop();
    journal.seek(0);
    const QByteArray written = journal.readAll();
    QCOMPARE(written.count("SignatureDoesNotMatch"), 1);
    QVERIFY(written.contains("S3: The S3 store refused stations/refused/latest.jpg: 403"));
    QVERIFY(!written.contains(wrongSecret.toUtf8()));
  }
};

QTEST_GUILESS_MAIN(StationS3Test)
#include "test_station_s3.moc"
