#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

typedef void CURL; // NOLINT: libcurl's own opaque handle type

namespace vantelo::test {

/// What a test reads from the store and how it prepares buckets, through plain libcurl and its
/// own signing, apart from the transport under test. One kept connection; one thread at a time.
class StoreClient {
public:
  struct Reply {
    long Status = 0; ///< 0 when no answer came
    QByteArray Body;
    QString ContentType;
  };

  /// Signs as `accessKey` with `secretKey`, or sends anonymous requests when both are empty.
  StoreClient(QString endpoint, const QString& accessKey, const QString& secretKey);
  ~StoreClient();
  StoreClient(const StoreClient&) = delete;
  StoreClient& operator=(const StoreClient&) = delete;

  /// `path` is "/bucket/key" as it stands; it is encoded here. `query` is sent as it stands.
  Reply request(const std::string& method, const QString& path, const QByteArray& body = {},
                const QStringList& headers = {}, const std::string& query = {});
  Reply get(const QString& path) { return request("GET", path); }
  bool createBucket(const QString& bucket);
  /// Sets the bucket's policy (a JSON document).
  bool setPolicy(const QString& bucket, const QByteArray& policy);

private:
  QString Endpoint;
  std::string AccessKey;
  std::string SecretKey;
  CURL* Handle;
};

/// A picture-like body of `size` bytes that differs with `seed`.
QByteArray testPicture(qsizetype size, int seed);

} // namespace vantelo::test
