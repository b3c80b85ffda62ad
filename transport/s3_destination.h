#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantelo {

/// Where and how pictures are published into an S3-compatible store (the [S3] settings).
struct S3Destination {
  QString Endpoint;            ///< "https://host[:port]"; requests are path-style (/bucket/key)
  bool AllowPlainHttp = false; ///< lets Endpoint be "http://", which sends pictures in clear
  QString Region = QStringLiteral("us-east-1");
  QString Bucket;
  QString AccessKey;
  QString SecretKey;
  /// The key of the newest picture; "STATION" stands for StationName.
  QString LatestKey = QStringLiteral("STATION/latest.jpg");
  /// The key each picture is kept under as well, with strftime fields of its time; empty: none.
  QString ArchiveKey;
  bool PublicRead = false; ///< objects are written readable by anyone (x-amz-acl: public-read)
  QString CAFile;          ///< PEM file of the CAs to verify the store with; empty: the system's
  QString StationName;

  bool operator==(const S3Destination&) const = default;
};

/// The archive key a station suggests when the archive is switched on.
inline constexpr const char* kS3SuggestedArchiveKey = "STATION/%Y-%m-%d/%H%M%S.jpg";

/// What makes `destination` unusable, in a sentence; empty when it can be published to.
QString s3DestinationProblem(const S3Destination& destination);

/// The object key `pattern` names for a picture taken at `takenAt` (local time): its strftime
/// fields filled, then "STATION" replaced by `station`. Nullopt when the key cannot be sent as
/// it stands: empty, starting with "/", with a "." or ".." segment (libcurl and stores resolve
/// those, which would put the object elsewhere, even in another bucket) or a control character.
std::optional<QString> s3ObjectKey(const QString& pattern, const QString& station,
                                   const QDateTime& takenAt);

/// The URL of `key` in the destination's bucket, path-style and encoded as it is signed.
std::string s3ObjectUrl(const S3Destination& destination, const QString& key);

} // namespace vantelo
